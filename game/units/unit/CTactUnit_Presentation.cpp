// The unit on the screen and the loudspeakers: where its model and selection point stand between
// two ticks, its overhead label's screen point, showing and hiding its model, picking its body with
// a ray, the fall debug lines, the soldiers' exclamations and the enemy calls the player hears, the
// footsteps at their volumes, the markers, the weapons' aim effects, flashes, tracers and sounds,
// the turn preview and the blob shadow.

#include "game/units/unit/CTactUnit.h"

#include "animation/physics/CPhysBody.h"
#include "game/unitanim/planners/display/DisplayPlanners.h"
#include "animation/physics/CPhysCapsuleBone.h"
#include "game/unitanim/subjects/CAnimSubject.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/units/combat/CProjectileMng.h"
#include "game/units/combat/CSlowProjectile.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/core/CTactGame.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/unit/CTactUnit_Anim.h"
#include "game/units/presentation/CPlanMarkers.h"
#include "game/units/presentation/CSelectionMarker.h"
#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/items/SoundMaterial.h"
#include "game/tact/scene/CSoundEffect.h"
#include "game/tact/scene/CTactScene.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/core/math/AABBox.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/Random.h"
#include "platform/PlatTime.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {
SceneNode* LiveMarkerNode(GrData* data, const CUnitMng* units);
}

namespace {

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
    const float half = 0.5f * height;
    const float bottom = centre.z - half, top = centre.z + half;
    const float px = o.x - centre.x, py = o.y - centre.y;
    const float a = v.x * v.x + v.y * v.y;
    const float b = 2.0f * (px * v.x + py * v.y);
    const float c = px * px + py * py - radius * radius;
    // The span of t inside the infinite cylinder.
    float t0, t1;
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
    if (v.z == 0.0f) {
        if (o.z < bottom || o.z > top)
            return false;
        s0 = -INFINITY;
        s1 = INFINITY;
    } else {
        s0 = (bottom - o.z) / v.z;
        s1 = (top - o.z) / v.z;
        if (s0 > s1)
            std::swap(s0, s1);
    }
    const float lo = std::max({t0, s0, 0.0f});
    const float hi = std::min(t1, s1);
    return lo <= hi;
}

uint32_t (*g_voiceClock)() = &plat::GetTickCount;

// The voices draw from a generator of their own. Whether a voice plays hangs on the machine's
// clock (the rate limit) and on whether the soldier's last sound is still playing; drawn from the
// shared generator, those draws would shift every later draw of the game's rules (hits, sight
// counters), and the same seed and input would play another mission.
uint32_t s_voiceDiceState = 1;

int VoiceDice(int bound)
{
    return olk::NextRand(s_voiceDiceState) % bound;
}

int (*g_voiceDice)(int bound) = &VoiceDice;

// A variant of the count other than the last one when it can be: at most 100 draws.
int DrawVariant(int count, int last)
{
    int variant = 0;
    for (int draw = 0; draw < VARIANT_DRAWS; ++draw) {
        variant = g_voiceDice(count);
        if (variant != last)
            break;
    }
    return variant;
}

// The head's lip movement for the length of the sound (ms), on the unit's animation clock.
void MoveLips(CStratUnit& soldier, uint32_t time, int length)
{
    if (!soldier.headSubject || length <= 0)
        return;
    if (auto* head = dynamic_cast<CHeadPlanner*>(soldier.headPlanner.get()))
        head->Speak(time, 0, false, uint32_t(length));
}

}   // namespace

void SetUnitVoiceClock(uint32_t (*clock)())
{
    g_voiceClock = clock ? clock : &plat::GetTickCount;
}

void SetUnitVoiceDice(int (*dice)(int bound))
{
    g_voiceDice = dice ? dice : &VoiceDice;
}

void CTactUnit::UpdatePresentation()
{
    if (!placed || !m_stratUnit || !grData || !currentData || !m_unitMng)
        return;
    // Every frame for every placed unit: the map and the tick are looked up once, the field's
    // place is kept while the unit stays on its field.
    const CPlatformMng* map = m_unitMng->GetPlatforms();
    const SFieldPlace& place = GetPresentFieldPlace(map);
    if (!place.valid)
        return;
    const CTactGame* game = m_unitMng->GetGame();
    const float fraction = game ? game->GetTickRatio() : 0.0f;
    const int32_t tick = m_unitMng->GetGameTick();
    const Vector3 centre = place.centre;
    const CAtomicPlan* entry = GetCurrentEntry();
    const int action = entry ? entry->action : PA_UNDEFINED;
    float f = 0.0f;
    if (entry && entry->timeLength > 0 && entry->timeLength != TICK_INFINITE)
        f = (float(tick - entry->timeStart) + fraction) / float(entry->timeLength);
    f = std::clamp(f, 0.0f, 1.0f);
    GrData& g = *grData;
    if (action == PA_MOVE) {
        if (presentationMoveStart != entry->timeStart) {
            // The move's set-up: from the footprint on this field to the footprint on the next one
            // in the facing; without such a neighbour the unit stays where it is.
            presentationMoveStart = entry->timeStart;
            g.actionBeginPos = place.offset;
            g.actionBeginPos.AddAssign(centre);
            g.actionMove = Vector3(0.0f, 0.0f, 0.0f);
            SFieldId next;
            const int way = currentData->stance.dir;
            if (way >= 0 && way < 8 && map->GetNeighbourField(currentData->field, way, next) && map->IsValidField(next)) {
                Vector3 target = map->GetFieldPosition(next);
                target.AddAssign(GetShapeOffset(currentData->shapeId, next));
                target.Sub(g.actionMove, g.actionBeginPos);
            }
            if (g.actionMove.x != 0.0f || g.actionMove.y != 0.0f)
                g.directionAngle = float(std::atan2(g.actionMove.x, -g.actionMove.y) * 57.295826);
        }
        g.selectionPos = Vector3(g.actionBeginPos.x + f * g.actionMove.x, g.actionBeginPos.y + f * g.actionMove.y,
                                 g.actionBeginPos.z + f * g.actionMove.z);
        if (!isHumanoid)
            g.pos = g.selectionPos;
        g.interpolatePos = true;
    } else {
        presentationMoveStart = -1;
        g.interpolatePos = false;
        g.pos = centre;
        if (action == PA_DYING)
            g.pos.z -= DYING_DEPTH * f;
        else if (action == PA_DEAD)
            g.pos.z -= DYING_DEPTH;
        g.selectionPos = g.pos;
        g.selectionPos.AddAssign(place.offset);
    }
    const int dir = currentData->stance.dir;
    if (dir >= 0 && dir < 8 && action != PA_MOVE)
        g.directionAngle = DIRECTION_ANGLES[dir];
}

const CTactUnit::SFieldPlace& CTactUnit::GetPresentFieldPlace(const CPlatformMng* map)
{
    const SFieldId field = currentData ? currentData->field : SFieldId();
    const int32_t shape = currentData ? currentData->shapeId : -1;
    SFieldPlace& p = fieldPlace;
    if (map != p.map || !(field == p.field) || shape != p.shape) {
        p.valid = map && map->IsValidField(field);
        p.centre = map ? map->GetFieldPosition(field) : Vector3(0.0f, 0.0f, 0.0f);
        p.offset = currentData ? GetShapeOffset(shape, field) : Vector3(0.0f, 0.0f, 0.0f);
        p.field = field;
        p.shape = shape;
        p.map = map;
    }
    return p;
}

void CTactUnit::UpdateLabel(CSceneObject* scene)
{
    unitInfo.visible = false;
    if (!placed || !grData || !visibility.IsSeenByPlayer(PLAYER_SEES))
        return;
    UScene* engine = scene ? scene->GetScene() : nullptr;
    if (!engine || engine->GetCameraCount() == 0)
        return;
    // The label stands 30 above the model's top; without a model, above the unit's height.
    float top = grData->pos.z + const_cast<CTactCharacter&>(tactCharacter).GetCurrentEyeHeight();
    if (m_stratUnit && m_stratUnit->node) {
        const AABBox box = m_stratUnit->node->GetBoundingBox();
        if (box.max.z >= box.min.z)
            top = box.max.z;
    }
    float x = 0.0f, y = 0.0f, depth = 0.0f;
    engine->ProjectPoint(Vector3(grData->pos.x, grData->pos.y, top + LABEL_LIFT), &x, &y, &depth);
    unitInfo.posx = int32_t(x);
    unitInfo.posy = int32_t(y);
    unitInfo.posz = depth;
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
    d = o.Distance(grData->pos);
    const CShape* shape = m_unitMng ? m_unitMng->GetShape(currentData->shapeId) : nullptr;
    if (!shape || shape->circles.empty())
        return false;
    // The body stands where the default footprint would put it on this field.
    Vector3 base = grData->pos;
    if (const CPlatformMng* map = Platforms(); map && map->IsValidField(currentData->field)) {
        const Vector3 standing = map->GetFootprintWorldPoint(currentData->field, defaultShapeId);
        const Vector3 used = map->GetFootprintWorldPoint(currentData->field, currentData->shapeId);
        base = Vector3(base.x + standing.x - used.x, base.y + standing.y - used.y, base.z + standing.z - used.z);
    }
    // The body stands on its feet (the model position): each cylinder reaches from there up to the
    // unit's height, so a ray at the chest or the head meets it as well as one at the legs.
    const float height = const_cast<CTactCharacter&>(tactCharacter).GetCurrentEyeHeight();
    const Vector3& first = shape->circles[0].dist_from_main;
    for (const SCircle& circle : shape->circles) {
        const Vector3 centre(base.x + circle.dist_from_main.x - first.x, base.y + circle.dist_from_main.y - first.y,
                             base.z + circle.dist_from_main.z - first.z + 0.5f * height);
        if (RayHitsVerticalCylinder(o, v, centre, height, circle.radius))
            return true;
    }
    return false;
}

void CTactUnit::DrawFallDebug() const
{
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

bool CTactUnit::PlayExclamation(int situation, float probability, bool skipWhileSpeaking, bool rateLimited)
{
    if (!m_stratUnit || !m_unitMng || !IsPlayerControlled())
        return false;
    if (!m_unitMng->GetEventOptions().IsExclamationAllowed(situation))
        return false;
    if (dead || petrified || !CanTakeOrders())
        return false;
    if (skipWhileSpeaking && m_stratUnit->IsSoundPlaying())
        return false;
    if (probability * 10000.0f < float(g_voiceDice(10000)))
        return false;
    const int index = g_GameConfigDB ? g_GameConfigDB->situationTable.FindByCode(situation) : -1;
    return Exclaim(index, rateLimited, &CUnitMng::GetExclamationTime, &CUnitMng::SetExclamationTime,
                   &CStratUnit::GetSituationSampleCount, &CStratUnit::PlaySituation);
}

bool CTactUnit::PlayEnemyExclamation(int situation, float probability, bool skipWhileSpeaking, bool rateLimited)
{
    if (!m_stratUnit || !m_unitMng || IsPlayerControlled() || !visibility.IsSeenByPlayer(PLAYER_SEES))
        return false;
    if (dead || petrified || !IsAlive())
        return false;
    if (skipWhileSpeaking && m_stratUnit->IsSoundPlaying())
        return false;
    if (probability * 10000.0f < float(g_voiceDice(10000)))
        return false;
    return Exclaim(situation, rateLimited, &CUnitMng::GetEnemyExclamationTime, &CUnitMng::SetEnemyExclamationTime,
                   &CStratUnit::GetEnemySituationSampleCount, &CStratUnit::PlayEnemySituation);
}

bool CTactUnit::Exclaim(int index, bool rateLimited, int (CUnitMng::*lastTime)(int) const,
                        void (CUnitMng::*setTime)(int, int), int (CStratUnit::*sampleCount)(int) const,
                        int (CStratUnit::*play)(int, int))
{
    if (index < 0 || size_t(index) >= situationVariants.size())
        return false;
    const uint32_t now = g_voiceClock();
    if (rateLimited) {
        const int last = (m_unitMng->*lastTime)(index);
        if (last != 0 && now - uint32_t(last) < VOICE_GAP_MS)
            return false;
    }
    const int count = (m_stratUnit->*sampleCount)(index);
    if (count <= 0)
        return false;
    const int variant = DrawVariant(count, situationVariants[size_t(index)]);
    (m_unitMng->*setTime)(index, int(now));
    situationVariants[size_t(index)] = int16_t(variant);
    MoveLips(*m_stratUnit, uint32_t(lastUpdateTime), (m_stratUnit->*play)(index, variant));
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
    case 4: return -1.0f;
    default: return 1.0f;
    }
}

void CTactUnit::PlayFootstep(int material, int sample)
{
    if (!m_stratUnit || !(IsPlayerControlled() || visibility.IsSeenByPlayer(PLAYER_SEES)))
        return;
    const float volume = GetFootstepVolume();
    if (volume < 0.0f)
        return;
    // The material is the one the planner found under the foot; the strategic unit plays its
    // sub-race's step sound of it (nothing for a material outside the table).
    m_stratUnit->PlayStepSound(material, sample, volume);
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

// The minimap markers stand in the minimap scene (the map's overview, in the main scene's world
// coordinates): made in the main scene they would be drawn under the units' feet.
CTactScene* MinimapSceneOf(const CUnitMng* units)
{
    const CTactGame* game = units ? units->GetGame() : nullptr;
    return game ? game->GetMinimapScene() : nullptr;
}

// The unit's minimap marker while the scene it was made in is still the game's: a scene made anew
// (a mission's next load) has deleted the old one's nodes, and the pointer is dropped.
SceneNode* LiveMarkerNode(GrData* data, const CUnitMng* units)
{
    if (!data || !data->mmModelNode)
        return nullptr;
    const CTactScene* scene = MinimapSceneOf(units);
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
    CSelectionMarker::MakePlace(at, angleDeg, place);
    return place;
}

// The first throw of the plan whose grenade has not left the hand: a ballistic projectile
// prepared for a use entry; null when there is none. A projectile with an id is looked up by it:
// the manager owns it, and a launched or withdrawn one is no longer among the prepared. One the
// attack holds without an id (no manager made it) is taken through the attack's own link.
const CSlowProjectile* PlannedThrow(const CAtomicPlanQueue* plan, const CProjectileMng* projectiles)
{
    if (!plan)
        return nullptr;
    for (int k = plan->Begin(); k <= plan->Last(); ++k) {
        const CAtomicPlan* entry = plan->At(k);
        const CAttackParam* attack = entry && entry->action == PA_USE ? entry->GetAttackParam() : nullptr;
        const CSlowProjectile* p = nullptr;
        if (attack && attack->slowProjId != 0)
            p = projectiles ? projectiles->FindPrepared(attack->slowProjId) : nullptr;
        else if (attack)
            p = attack->slowProj;
        if (p && p->flightType == CSlowProjectile::FLIGHT_BALLISTIC && !p->launched && !p->exploded)
            return p;
    }
    return nullptr;
}

}   // namespace

bool CTactUnit::CreateMinimapMarker(bool player)
{
    CTactScene* scene = MinimapSceneOf(m_unitMng);
    if (!grData)
        return false;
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
    models->ReleaseModel(model, false);
    return grData->mmModelNode != nullptr;
}

bool CTactUnit::CreateSelectionMarker(bool recreate)
{
    if (recreate && selectionMarker) {
        selectionMarker->Release();
        selectionMarker.reset();
    }
    if (selectionMarker)
        return false;
    CTactGame* game = m_unitMng ? m_unitMng->GetGame() : nullptr;
    selectionMarker = std::make_unique<CSelectionMarker>(game ? game->GetOwnMainScene() : nullptr);
    // The marker stands in world coordinates under the scene's root and follows the unit frame by
    // frame (PlaceMarkers).
    if (grData)
        selectionMarker->SetMatrix(MarkerPlace(grData->selectionPos, grData->directionAngle));
    selectionMarker->Create(nullptr, GetColorIndex());
    selectionMarker->SetState(0);
    return true;
}

void CTactUnit::CreatePlanPreview()
{
    if (planMarkers)
        return;
    planMarkers = std::make_unique<CPlanMarkers>(m_unitMng ? m_unitMng->GetGame() : nullptr, Platforms());
    const bool white = color[0] == 1.0f && color[1] == 1.0f && color[2] == 1.0f && color[3] == 1.0f;
    if (!white)
        planMarkers->SetMaterialVariant(GetColorIndex());
    // The whole plan is drawn from its front.
    lastNonchangedPlan = plan->Begin();
    planMarkersStale = true;
}

void CTactUnit::RebuildPlanMarkers()
{
    if (!planMarkers)
        return;
    planMarkers->Build(*plan, std::max(plan->Begin(), lastNonchangedPlan), GetColorIndex());
    lastNonchangedPlan = plan->Last();
    planMarkersStale = false;
}

void CTactUnit::RefreshMarkers()
{
    if (IsPlayerControlled()) {
        CreateSelectionMarker(false);
        CreatePlanPreview();
        CreateMinimapMarker(true);
        return;
    }
    const int relation = m_unitMng ? m_unitMng->GetRelation(GetSide(), 0) : 2;
    CreateMinimapMarker(relation == 0 || relation == 1);
}

void CTactUnit::RefreshMarkersShown(bool show)
{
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
    ReleaseMarkers();
    CreateMinimapMarker(friendly);
}

void CTactUnit::ReleaseMarkers()
{
    if (selectionMarker)
        selectionMarker->Release();
    selectionMarker.reset();
    if (planMarkers)
        planMarkers->Release();
    planMarkers.reset();
    if (SceneNode* node = LiveMarkerNode(grData.get(), m_unitMng))
        if (CTactScene* scene = MinimapSceneOf(m_unitMng))
            scene->DeleteNode(node);
    if (grData) {
        grData->mmModelNode = nullptr;
        grData->mmModelScene = nullptr;
    }
}

void CTactUnit::SetSelected(bool on)
{
    if (placed && selectionMarker)
        selectionMarker->SetState(on ? 1 : 0);
}

void CTactUnit::PlaceMarkers(bool showMarkers)
{
    if (!placed || !grData)
        return;
    if (SceneNode* node = showMarkers ? LiveMarkerNode(grData.get(), m_unitMng) : nullptr) {
        const Matrix4 place = MarkerPlace(grData->selectionPos, grData->directionAngle);
        node->SetLocalMatrix(&place);
    }
    if (selectionMarker) {
        Matrix4 place;
        CSelectionMarker::MakePlace(grData->selectionPos, grData->directionAngle, place);
        selectionMarker->SetMatrix(place);
        selectionMarker->SetState(selected ? 1 : 0);
    }
    if (planMarkersStale && planMarkers)
        RebuildPlanMarkers();
    if (planMarkers) {
        // The selected unit's planned throw shows where the grenade will fly.
        const CSlowProjectile* thrown =
            selected ? PlannedThrow(plan.get(), m_unitMng ? m_unitMng->GetProjectileMng() : nullptr) : nullptr;
        const int id = thrown ? thrown->id : -1;
        if (id != planMarkers->GetThrowPathId())
            planMarkers->ShowThrowPath(id, thrown ? thrown->FlightPath() : std::vector<Vector3>());
    }
}

void CTactUnit::CreateAnimPlanner()
{
    if (!m_stratUnit)
        return;
    if (!m_stratUnit->animSubject)
        m_stratUnit->CreateAnimSubject();
    if (animation) {
        animation->HideBody();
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
    Vector3 above = map->GetFootprintWorldPoint(entry->field, entry->shapeId);
    above.z += 50.0f;
    int index = -1;
    if (!game->GetSurfaceMaterial(above, Vector3(0.0f, 0.0f, -1.0f), 100.0f, index) || index < 0)
        index = 16;   // no surface: the material "none"
    const CSoundMaterial* material = g_GameConfigDB->soundMaterialTable.GetAt(index);
    const CSoundEffect* sound = material ? material->GetSound(GROUND_SOUND_TYPE) : nullptr;
    const Vector3 at(above.x, above.y, above.z - 50.0f);
    const float position[3] = {at.x, at.y, at.z};
    if (sound)
        const_cast<CSoundEffect*>(sound)->PlayAt(position);
}

// ---- firing display

namespace {

constexpr float SHOT_REACH = 1000000.0f;
constexpr float SHOT_LINE_MISS = 15000.0f;
constexpr int PLAIN_TARGET = 5;      // an attack on nothing in the scene: nothing is shown
constexpr int USE_KIND_PLAIN = 13;   // a use without a shot to show at its start
constexpr int GUN_PROJECTILE = 1;

// The mode entry the item in the hand fires in (the holder's current mode); null without one.
const CItemModeEntry* HandMode(const CItem* holder)
{
    return holder && holder->HasModes() ? holder->GetModes().GetCurrentMode() : nullptr;
}

bool IsMeleeMode(const CItemModeEntry* mode)
{
    const SubMode* sub = mode ? mode->GetSubMode() : nullptr;
    return sub && sub->melee;
}

int UsageKind(const CItemModeEntry* mode)
{
    const SubMode* sub = mode ? mode->GetSubMode() : nullptr;
    return sub && sub->influencer ? sub->influencer->usageKind : 0;
}

// Items whose flash and sound come at the middle of the use (the blow, the throw, the plain use).
bool FiresAtMiddle(const CItem* holder, const CItem* fires)
{
    const CItemModeEntry* mode = HandMode(holder);
    return (fires && fires->IsThrown()) || IsMeleeMode(mode) || UsageKind(mode) == USE_KIND_PLAIN;
}

// A shooting weapon with a gun's projectile: it draws tracers and its ammunition sounds the impact.
bool IsGunShot(const CItem* fires)
{
    return fires && fires->IsRanged() && fires->GetRanged().GetTypeKind() == GUN_PROJECTILE;
}

// The file of the weapon's tracer; null when it has none.
const char* TracerFile(const CItem* fires)
{
    const Equipment* record = fires ? fires->GetRecord() : nullptr;
    if (!record || !record->ranged || !IsParticleInUse(record->ranged->trailParticleFile))
        return nullptr;
    return record->ranged->trailParticleFile.c_str();
}

void PlayMaterialSoundAt(int materialIndex, int soundType, const Vector3& at)
{
    if (!g_GameConfigDB || materialIndex < 0)
        return;
    const CSoundMaterial* material = g_GameConfigDB->soundMaterialTable.GetAt(materialIndex);
    const CSoundEffect* sound = material ? material->GetSound(soundType) : nullptr;
    const float position[3] = {at.x, at.y, at.z};
    if (sound)
        const_cast<CSoundEffect*>(sound)->PlayAt(position);
}

}   // namespace

namespace {

// The scene node of the item in the hand (2 right, 1 left): the hand slot shows its item under the
// soldier's body; an item that remembers a node of its own keeps that one. Null without either.
SceneNode* HandItemNode(const CStratUnit* soldier, const CItem* holder, int hand)
{
    if (!holder)
        return nullptr;
    if (holder->modelNode)
        return holder->modelNode;
    CEquipSlot* slot = soldier && soldier->inventory
                           ? soldier->inventory->SlotOfKind(hand == 2 ? SLOT_RIGHT_HAND : SLOT_LEFT_HAND)
                           : nullptr;
    if (!slot || slot->entries.empty() || slot->entries.front().item.get() != holder)
        return nullptr;
    return slot->node;
}

}   // namespace

Vector3 CTactUnit::GetHandFirePoint(int hand) const
{
    const CItem* holder = GetHandItem(hand, 0, false);
    SceneNode* node = HandItemNode(m_stratUnit, holder, hand);
    const CTactScene* scene = SceneOf(m_unitMng);
    Vector3 at;
    if (node && scene && scene->GetHelperPosition(node, "point-f", at))
        return at;
    return GetModelPosition();
}

bool CTactUnit::GetShotImpactPoint(Vector3& out) const
{
    const CAtomicPlan* entry = currentData ? GetCurrentEntry() : nullptr;
    const CAttackParam* param = entry ? entry->GetAttackParam() : nullptr;
    if (!param)
        return false;
    out = param->impactPoint;
    return true;
}

void CTactUnit::AttachModel()
{
    // The soldier's parts stay in their scene; building them again there picks up what changed
    // in the hands and on the body.
    if (m_stratUnit && m_stratUnit->scene && m_stratUnit->node)
        m_stratUnit->AttachToScene(nullptr, m_stratUnit->scene, 0);
}

namespace {

// The scene each unit's firing nodes were made in: a newer scene has freed the older one's nodes.
std::unordered_map<const CTactUnit*, const UScene*>& FiringScenes()
{
    static std::unordered_map<const CTactUnit*, const UScene*> scenes;
    return scenes;
}

}   // namespace

void ClearFiringNodes(CTactUnit& unit)
{
    CTactScene* scene = SceneOf(unit.GetUnitMng());
    const UScene* current = scene ? scene->GetScene() : nullptr;
    auto& scenes = FiringScenes();
    const auto made = scenes.find(&unit);
    if (scene && made != scenes.end() && made->second == current)
        for (SceneNode* node : unit.firingNodes)
            scene->DeleteNode(node);
    unit.firingNodes.clear();
    if (current)
        scenes[&unit] = current;
    else if (made != scenes.end())
        scenes.erase(made);
}

// Nodes of an older scene are forgotten before new ones join them.
static void MatchFiringScene(CTactUnit& unit, const CTactScene& scene)
{
    const auto made = FiringScenes().find(&unit);
    if (made == FiringScenes().end() || made->second != scene.GetScene())
        ClearFiringNodes(unit);
}

void CTactUnit::AttachWeaponModels()
{
    CTactScene* scene = SceneOf(m_unitMng);
    if (!scene)
        return;
    MatchFiringScene(*this, *scene);
    for (const int hand : {2, 1}) {
        CItem* holder = GetHandItem(hand, 0, false);
        CItem* fires = GetHandItem(hand, 0, true);
        SceneNode* at = HandItemNode(m_stratUnit, holder, hand);
        if (!holder || !fires || !at)
            continue;
        if (SceneNode* node = scene->AddModelAtHelper(at, fires->GetWeapon().GetAimParticle()))
            firingNodes.push_back(node);
    }
}

void CTactUnit::PrepareShotLine()
{
    const CAtomicPlan* entry = currentData ? GetCurrentEntry() : nullptr;
    CAtomicPlan* running = entry ? plan->At(currentData->planIndex) : nullptr;
    CAttackParam* param = running ? running->GetAttackParam() : nullptr;
    const CItem* fires = GetHandItem(2, 0, true);
    if (!param || param->toDo == PLAIN_TARGET || !fires || !fires->IsRanged() || !grData)
        return;
    GrData& g = *grData;
    g.drawFire = true;
    g.drawFirePos1 = GetHandFirePoint(2);
    Vector3 d;
    param->impactPoint.Sub(d, g.drawFirePos1);
    if (!(d.Normalize() > 0.0f))
        d = Vector3(0.0f, 0.0f, -1.0f);
    const CTactUnit* hit = m_unitMng ? m_unitMng->GetUnit(param->hitTargetUnitId) : nullptr;
    if (hit) {
        const float reach = g.drawFirePos1.Distance(CProjectileMng::AimPointOnUnit(*hit));
        param->impactPoint = Vector3(g.drawFirePos1.x + d.x * reach, g.drawFirePos1.y + d.y * reach,
                                     g.drawFirePos1.z + d.z * reach);
    } else {
        const CTactGame* game = m_unitMng ? m_unitMng->GetGame() : nullptr;
        const CTactScene* scene = SceneOf(m_unitMng);
        const Vector3 end(g.drawFirePos1.x + d.x * SHOT_REACH, g.drawFirePos1.y + d.y * SHOT_REACH,
                          g.drawFirePos1.z + d.z * SHOT_REACH);
        Vector3 point;
        int flags = -1;
        if (scene && scene->IntersectSegment(g.drawFirePos1, end, &point, &flags)) {
            param->impactPoint = point;
            const int type = game ? game->SurfaceSoundType(flags, point) : -1;
            param->matId = g_GameConfigDB ? g_GameConfigDB->soundMaterialTable.FindById(type) : -1;
        } else {
            param->matId = -1;
            param->impactPoint = Vector3(g.drawFirePos1.x + d.x * SHOT_LINE_MISS, g.drawFirePos1.y + d.y * SHOT_LINE_MISS,
                                         g.drawFirePos1.z + d.z * SHOT_LINE_MISS);
        }
    }
    g.drawFirePos2 = param->impactPoint;
}

void CTactUnit::ShowFiring(int hand)
{
    const CAtomicPlan* entry = currentData ? GetCurrentEntry() : nullptr;
    const CAttackParam* param = entry ? entry->GetAttackParam() : nullptr;
    CItem* holder = GetHandItem(hand, 0, false);
    CItem* fires = GetHandItem(hand, 0, true);
    if (!param || param->toDo == PLAIN_TARGET || !holder || !fires)
        return;
    if (hand == 2)
        PrepareShotLine();
    const Vector3 from = GetHandFirePoint(hand);
    SceneNode* at = HandItemNode(m_stratUnit, holder, hand);
    if (CTactScene* scene = SceneOf(m_unitMng); scene && at) {
        MatchFiringScene(*this, *scene);
        if (SceneNode* flash = scene->AddModelAtHelper(at, fires->GetWeapon().GetUseParticle()))
            firingNodes.push_back(flash);
        const char* tracer = IsGunShot(fires) ? TracerFile(fires) : nullptr;
        if (tracer)
            if (SceneNode* line = scene->EmitTracer(at, tracer, param->impactPoint))
                firingNodes.push_back(line);
    }
    if (IsPlayerControlled() || visibility.IsSeenByPlayer(PLAYER_SEES)) {
        const float position[3] = {from.x, from.y, from.z};
        fires->GetWeapon().PlayUseSound(position);
    }
}

void CTactUnit::PlayImpactSound()
{
    const CAtomicPlan* entry = currentData ? GetCurrentEntry() : nullptr;
    const CAttackParam* param = entry ? entry->GetAttackParam() : nullptr;
    CItem* holder = GetHandItem(2, 0, false);
    CItem* fires = GetHandItem(2, 0, true);
    if (!param || !fires)
        return;
    const CTactUnit* hit = m_unitMng ? m_unitMng->GetUnit(param->hitTargetUnitId) : nullptr;
    const int hitMaterial = hit && hit->m_stratUnit ? hit->m_stratUnit->GetArmourSoundMaterial() : -1;
    const CItemModeEntry* mode = HandMode(holder);
    if (IsGunShot(fires)) {
        const CItem* ammunition = fires->GetLoadedItem();
        if (!ammunition)
            return;
        const int type = ammunition->GetAmmoState().GetAmmoSoundType();
        if (hit)
            PlayMaterialSoundAt(hitMaterial, type, hit->GetModelPosition());
        else
            PlayMaterialSoundAt(param->matId, type, param->impactPoint);
    } else if (IsMeleeMode(mode) && hit) {
        PlayMaterialSoundAt(hitMaterial, mode->GetMeleeSoundType(), hit->GetModelPosition());
    }
}

void CTactUnit::OnEntryPresentation(const CAtomicPlan& entry, int phase)
{
    switch (entry.action) {
    case PA_AIM:
        if (phase == 0)
            AttachWeaponModels();
        break;
    case PA_USE: {
        const CAttackParam* param = entry.GetAttackParam();
        const CItem* holder = GetHandItem(2, 0, false);
        const bool middle = FiresAtMiddle(holder, GetHandItem(2, 0, true));
        const bool second = param && param->twoWeaponsUsed;
        if ((phase == 1 && !middle) || (phase == 2 && middle)) {
            ShowFiring(2);
            if (second)
                ShowFiring(1);
        }
        if (phase == 2) {
            AttachModel();
            PlayImpactSound();
        }
        if (phase == 3) {
            if (grData)
                grData->drawFire = false;
            ClearFiringNodes(*this);
        }
        break;
    }
    case PA_EQUIP:
        if (phase == 2) {
            AttachModel();
            const CEquipParam* equip = entry.GetParam<CEquipParam>(CActionParam::EQUIP);
            if (!equip)
                break;
            const bool reload = equip->reload || equip->transaction.reload;
            if (!reload && equip->transaction.InvolvesSlot(28)) {
                PlayGroundSound();
            } else if (reload) {
                CItem* fires = GetHandItem(2, 0, true);
                if (fires && fires->IsFirearm()) {
                    const Vector3 at = GetModelPosition();
                    const float position[3] = {at.x, at.y, at.z};
                    fires->GetFirearm().PlayReloadSound(position);
                }
            }
        }
        break;
    case PA_FIRE_MODE:
        if (phase == 0 && m_stratUnit && m_stratUnit->IsDrone())
            AttachModel();
        break;
    default:
        break;
    }
}

// ---- the turn preview

void CTactUnit::PreviewTurn(int dir)
{
    turnPreviewShown = false;
    const CAtomicPlan* last = plan ? GetLastEntry() : nullptr;
    const CPlatformMng* map = Platforms();
    if (dir < 0 || dir > 7 || !last || !map)
        return;
    SFieldId field = last->targetField.IsSet() ? last->targetField : last->field;
    int shape = last->shapeId;
    if (!map->IsValidField(field) || !map->GetPivotField(last->stance.stand, last->stance.dir, dir, field, shape))
        return;
    turnPreviewShown = true;
    turnPreviewPos = map->GetFootprintWorldPoint(field, shape);
    turnPreviewAngle = DIRECTION_ANGLES[dir];
    if (planMarkers) {
        if (planMarkersStale)
            RebuildPlanMarkers();
        planMarkers->SetFinalFacing(shape, dir, field, GetColorIndex());
    }
}

// ---- the body's ray test

namespace {

// The smallest t >= 0 at which o + t v (v of unit length) lies within r of the segment a-b; false
// when the ray passes the capsule.
bool RayHitsCapsule(const Vector3& o, const Vector3& v, const Vector3& a, const Vector3& b, float r, float& t)
{
    float best = INFINITY;
    auto sphere = [&](const Vector3& c) {
        const float px = o.x - c.x, py = o.y - c.y, pz = o.z - c.z;
        const float bb = px * v.x + py * v.y + pz * v.z;
        const float cc = px * px + py * py + pz * pz - r * r;
        const float disc = bb * bb - cc;
        if (disc < 0.0f)
            return;
        const float root = std::sqrt(disc);
        float s = -bb - root;
        if (s < 0.0f)
            s = cc <= 0.0f ? 0.0f : -bb + root;
        if (s >= 0.0f && s < best)
            best = s;
    };
    sphere(a);
    sphere(b);
    // The side of the cylinder between the two ends.
    const Vector3 axis(b.x - a.x, b.y - a.y, b.z - a.z);
    const float len2 = axis.x * axis.x + axis.y * axis.y + axis.z * axis.z;
    if (len2 > 0.0f) {
        const Vector3 w(o.x - a.x, o.y - a.y, o.z - a.z);
        const float vd = (v.x * axis.x + v.y * axis.y + v.z * axis.z) / len2;
        const float wd = (w.x * axis.x + w.y * axis.y + w.z * axis.z) / len2;
        // The ray and the axis' offset perpendicular to the axis.
        const Vector3 vp(v.x - axis.x * vd, v.y - axis.y * vd, v.z - axis.z * vd);
        const Vector3 wp(w.x - axis.x * wd, w.y - axis.y * wd, w.z - axis.z * wd);
        const float qa = vp.x * vp.x + vp.y * vp.y + vp.z * vp.z;
        const float qb = 2.0f * (vp.x * wp.x + vp.y * wp.y + vp.z * wp.z);
        const float qc = wp.x * wp.x + wp.y * wp.y + wp.z * wp.z - r * r;
        const float disc = qb * qb - 4.0f * qa * qc;
        if (qa > 0.0f && disc >= 0.0f) {
            const float root = std::sqrt(disc);
            for (const float s : {(-qb - root) / (2.0f * qa), (-qb + root) / (2.0f * qa)}) {
                const float along = wd + s * vd;
                if (s >= 0.0f && along >= 0.0f && along <= 1.0f && s < best) {
                    best = s;
                    break;
                }
            }
        }
    }
    if (!(best < INFINITY))
        return false;
    t = best;
    return true;
}

}   // namespace

int CTactUnit::RaycastBody(const Vector3& o, const Vector3& v, Vector3& point, float& d) const
{
    const CPhysBody* body = PhysicalBodyOf(m_stratUnit);
    if (!body || body->BoneCount() == 0)
        return 0;
    Vector3 dir = v;
    if (!(dir.Normalize() > 0.0f))
        return -1;
    float best = INFINITY;
    for (int i = 0; i < body->BoneCount(); ++i) {
        const CPhysCapsuleBone* bone = body->GetBone(i);
        float t = 0.0f;
        if (bone && RayHitsCapsule(o, dir, bone->worldLowerEnd, bone->worldUpperEnd, bone->radius, t) && t < best)
            best = t;
    }
    if (!(best < INFINITY))
        return -1;
    d = best;
    point = Vector3(o.x + dir.x * best, o.y + dir.y * best, o.z + dir.z * best);
    return 1;
}

// ---- the blob shadow

namespace {

constexpr float INVALID_CORNER = -15000000.0f;
const Vector3 NO_CORNER(INVALID_CORNER, INVALID_CORNER, INVALID_CORNER);

bool IsCorner(const Vector3& p)
{
    return p.x != INVALID_CORNER || p.y != INVALID_CORNER || p.z != INVALID_CORNER;
}

// The block of four field centres from a: a, its -y neighbour, that one's +x neighbour and that
// one's +y neighbour (kept when it leads back -x); missing ones invalid.
void ShadowBlock(const CPlatformMng& map, const SFieldId& a, Vector3 out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = NO_CORNER;
    if (!map.IsValidField(a))
        return;
    out[0] = map.GetFieldPosition(a);
    SFieldId b, c, d, back;
    if (!map.GetNeighbourField(a, 4, b) || !map.IsValidField(b))
        return;
    out[1] = map.GetFieldPosition(b);
    if (!map.GetNeighbourField(b, 2, c) || !map.IsValidField(c))
        return;
    out[2] = map.GetFieldPosition(c);
    if (map.GetNeighbourField(c, 0, d) && map.IsValidField(d) && map.GetNeighbourField(d, 6, back))
        out[3] = map.GetFieldPosition(d);
}

// The block of a field as the unit keeps it: worked out again only for another field or map.
const Vector3* KeptShadowBlock(const CPlatformMng& map, const SFieldId& a, CTactUnit::SShadowBlock& kept)
{
    if (kept.map != &map || !(kept.field == a)) {
        ShadowBlock(map, a, kept.corners);
        kept.field = a;
        kept.map = &map;
    }
    return kept.corners;
}

}   // namespace

int CTactUnit::GetShadowSupport(Vector3 points[4]) const
{
    for (int i = 0; i < 4; ++i)
        points[i] = NO_CORNER;
    const CPlatformMng* map = Platforms();
    if (!map || !currentData)
        return 0;
    const SFieldId target = currentData->targetField.IsSet() ? currentData->targetField : currentData->field;
    const Vector3* to = KeptShadowBlock(*map, target, shadowBlocks[0]);
    for (int i = 0; i < 4; ++i)
        points[i] = to[i];
    // On the way to the target the corners come from those of the present field's block (whose
    // first corner is the field's centre, valid when the field is on the map).
    if (!(currentData->field == target) && IsCorner(points[0])) {
        const Vector3* from = KeptShadowBlock(*map, currentData->field, shadowBlocks[1]);
        if (IsCorner(from[0]) && from[0].DistanceSquared(points[0]) <= 20000.0f) {
            const CAtomicPlan* entry = GetCurrentEntry();
            const CTactGame* game = m_unitMng ? m_unitMng->GetGame() : nullptr;
            float f = 1.0f;
            if (entry && entry->timeLength > 0 && entry->timeLength != TICK_INFINITE)
                f = (float(GameTick() - entry->timeStart) + (game ? game->GetTickRatio() : 0.0f)) /
                    float(entry->timeLength);
            const float k = 1.0f - std::clamp(f, 0.0f, 1.0f);
            for (int i = 0; i < 4; ++i)
                if (IsCorner(points[i]) && IsCorner(from[i]))
                    points[i] = Vector3(points[i].x + k * (from[i].x - points[i].x),
                                        points[i].y + k * (from[i].y - points[i].y),
                                        points[i].z + k * (from[i].z - points[i].z));
        }
    }
    int valid = 0;
    for (int i = 0; i < 4; ++i)
        valid += IsCorner(points[i]) ? 1 : 0;
    return valid;
}

bool ComputeShadowMatrix(const Vector3 corners[4], float x, float y, const Matrix4& local, Matrix4& out)
{
    for (int i = 0; i < 4; ++i)
        if (!IsCorner(corners[i]))
            return false;
    const Vector3& a = corners[0];
    const Vector3& b = corners[1];
    const Vector3& c = corners[2];
    const Vector3& d = corners[3];
    // The plane's normal from the two diagonals.
    const Vector3 bd(b.x - d.x, b.y - d.y, b.z - d.z);
    const Vector3 ca(c.x - a.x, c.y - a.y, c.z - a.z);
    Vector3 n(bd.y * ca.z - bd.z * ca.y, bd.z * ca.x - bd.x * ca.z, bd.x * ca.y - bd.y * ca.x);
    if (n.z < 0.0f)
        n = Vector3(-n.x, -n.y, -n.z);
    // The height under the point: the corners' heights blended over the 50-unit cells.
    const float u = (x - a.x) * 0.02f;
    const float v = -(y - a.y) * 0.02f;   // b lies on -y from a
    const float h = (1.0f - u) * (1.0f - v) * a.z + (1.0f - u) * v * b.z + u * v * c.z + u * (1.0f - v) * d.z;
    out.MakeTranslation(x, y, h + 10.0f);
    // A zero normal (corners in a line) leaves the shadow flat.
    if (n.Normalize() > 0.0f) {
        const float yz = std::sqrt(n.y * n.y + n.z * n.z);
        if (std::fabs(n.y) >= 0.00001f || std::fabs(n.x) >= 0.00001f) {
            out.Rotate(std::atan2(-n.y, n.z), Vector3(1.0f, 0.0f, 0.0f));
            out.Rotate(std::atan2(n.x, yz), Vector3(0.0f, 1.0f, 0.0f));
        }
    }
    out.PreMultiply(local);
    return true;
}

void CTactUnit::PlaceShadow()
{
    SceneNode* node = m_stratUnit ? m_stratUnit->shadow.node : nullptr;
    if (!node || !grData)
        return;
    // The 1 x 1 shadow model takes the size of the standing footprint.
    Matrix4 local;
    const CShape* shape = m_unitMng ? m_unitMng->GetShape(defaultShapeId) : nullptr;
    local.MakeScale(Vector3(shape ? float(std::max(1, shape->width)) : 1.0f,
                            shape ? float(std::max(1, shape->height)) : 1.0f, 1.0f));
    // The shadow lies under the body where it stands (the unit node follows the body's root).
    Vector3 at = grData->pos;
    if (const Matrix4* body = m_stratUnit->node ? m_stratUnit->node->GetWorldMatrix() : nullptr)
        at = Vector3((*body)[12], (*body)[13], (*body)[14]);
    Vector3 corners[4];
    Matrix4 world;
    if (GetShadowSupport(corners) != 4 || !ComputeShadowMatrix(corners, at.x, at.y, local, world)) {
        world.MakeTranslation(at);
        world.RotateDeg(grData->directionAngle, Vector3(0.0f, 0.0f, 1.0f));
        world.PreMultiply(local);
    }
    // The shadow hangs below the body's node: its place there is the world place seen from it.
    Matrix4 placed = world;
    if (const SceneNode* parent = node->GetParent())
        if (const Matrix4* inverse = parent->GetInverseWorldMatrix())
            world.PostMultiply(*inverse, placed);
    node->SetLocalMatrix(&placed);
}
