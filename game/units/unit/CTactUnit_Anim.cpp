#include "game/units/unit/CTactUnit_Anim.h"

#include "animation/physics/CPhysBody.h"
#include "animation/velk/ragdoll/CPhysAnimController.h"
#include "animation/velk/subject/CHumanoidSubject.h"
#include "animation/velk/subject/CSubject.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/items/ItemServices.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CAnimationLink.h"
#include "game/tact/story/CTactEventOptions.h"
#include "game/unitanim/planners/TactHumanoidAnimPlanner.h"
#include "game/unitanim/planners/TactNonHumanoidAnimPlanner.h"
#include "game/unitanim/subjects/CAnimSubject.h"
#include "game/unitanim/subjects/CHumanoidAnimSubject.h"
#include "game/unitanim/subjects/CNonHumanoidAnimSubject.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/unit/CTactUnit.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "olk/LogFacility.h"

namespace {

// The mode the item in the unit's right hand fires in; null without a usable one.
const CItemModeEntry* ActiveMode(const CTactUnit& unit)
{
    const CItem* item = unit.GetHandItem(2, 0, true);
    return item && item->HasModes() ? item->GetModes().GetCurrentMode() : nullptr;
}

const CPlatformMng* MapOf(const CTactUnit& unit)
{
    return unit.GetUnitMng() ? unit.GetUnitMng()->GetPlatforms() : nullptr;
}

} // namespace

int CTactUnitPlannerSeam::GetPlanCount() const
{
    return m_unit.plan ? m_unit.GetPlan().Size() : 0;
}

int CTactUnitPlannerSeam::GetFirstPlanIndex() const
{
    return m_unit.plan ? m_unit.GetPlan().Begin() : 0;
}

int CTactUnitPlannerSeam::GetCurrentPlanIndex() const
{
    return m_unit.currentData ? m_unit.currentData->planIndex : -1;
}

bool CTactUnitPlannerSeam::GetPlan(int index, SPlannerPlan& out) const
{
    const CAtomicPlan* e = m_unit.plan ? m_unit.GetPlan().At(index) : nullptr;
    if (!e)
        return false;
    out.action = e->action;
    out.direction = e->stance.dir;
    out.moveStyle = e->stance.moveStyle;
    out.movementKind = e->stance.move;
    out.posture = e->stance.stand;
    out.attack = e->stance.attack;
    out.prevDirection = e->prevStance.dir;
    out.prevMoveStyle = e->prevStance.moveStyle;
    out.prevPosture = e->prevStance.stand;
    out.field = e->field;
    out.target = e->targetField;
    out.timeStart = e->timeStart;
    out.timeLength = e->timeLength;
    out.span.start = e->timeStart;
    out.span.length = e->timeLength;
    out.shapeId = e->shapeId;
    out.prevShapeId = e->prevShapeId;
    out.paramKind = e->param ? e->param->kind : 0;
    return true;
}

Vector3 CTactUnitPlannerSeam::GetShapeOffset(int planIndex) const
{
    const CAtomicPlan* e = m_unit.plan ? m_unit.GetPlan().At(planIndex) : nullptr;
    return e ? m_unit.GetShapeOffset(e->shapeId, e->field) : m_unit.GetShapeOffset(-1, SFieldId());
}

Vector3 CTactUnitPlannerSeam::GetFootprintOffset(int shapeId, const SFieldId& field) const
{
    return m_unit.GetShapeOffset(shapeId, field);
}

bool CTactUnitPlannerSeam::GetFieldPosition(const SFieldId& field, Vector3& out) const
{
    const CPlatformMng* map = MapOf(m_unit);
    return map && map->IsValidField(field) && map->GetFieldPosition(field, out);
}

int CTactUnitPlannerSeam::GetLadderKind(const SFieldId& field) const
{
    const CPlatformMng* map = MapOf(m_unit);
    const int shape = m_unit.currentData ? m_unit.currentData->shapeId : 0;
    const int kind = map && map->IsValidField(field) ? map->GetLadderSide(field, shape) : 0;
    return kind >= 1 && kind <= 4 ? kind : 0;
}

bool CTactUnitPlannerSeam::IsStairs(const SFieldId& field) const
{
    const CPlatformMng* map = MapOf(m_unit);
    return map && map->IsValidField(field) && map->IsStairsField(field);
}

bool CTactUnitPlannerSeam::IntersectScene(const Vector3& from, const Vector3& to, Vector3& hit) const
{
    (void)from, (void)to, (void)hit;
    return false;   // the steps keep the heights of their fields
}

int CTactUnitPlannerSeam::GetSurfaceMaterial(const Vector3& point, const Vector3& direction, float length) const
{
    const CTactGame* game = m_unit.GetUnitMng() ? m_unit.GetUnitMng()->GetGame() : nullptr;
    int material = -1;
    if (!game || !game->GetSurfaceMaterial(point, direction, length, material))
        return -1;
    return material;
}

void CTactUnitPlannerSeam::PlayStepSound(int material, int movementKind)
{
    m_unit.PlayFootstep(material, movementKind);
}

bool CTactUnitPlannerSeam::IsPlaced() const
{
    return m_unit.IsPlaced();
}

bool CTactUnitPlannerSeam::IsAlive() const
{
    return m_unit.IsAlive();
}

bool CTactUnitPlannerSeam::IsNoticed() const
{
    return m_unit.IsPlayerControlled();
}

bool CTactUnitPlannerSeam::GetAimPoint(int planIndex, Vector3& out) const
{
    const CAtomicPlan* e = m_unit.plan ? m_unit.GetPlan().At(planIndex) : nullptr;
    const CAttackParam* attack = e ? e->GetAttackParam() : nullptr;
    if (!attack)
        return false;
    switch (attack->toDo) {
    case 1: return GetFieldPosition(attack->targetField, out);
    case 2: out = attack->targetPoint; return true;
    case 3:
    case 4:
    case 12:
        if (!attack->targetUnit)
            return false;
        out = attack->targetUnit->GetModelPosition();
        return true;
    default: return false;
    }
}

bool CTactUnitPlannerSeam::GetEquip(int planIndex, SPlannerEquip& out) const
{
    const CAtomicPlan* e = m_unit.plan ? m_unit.GetPlan().At(planIndex) : nullptr;
    const CEquipParam* equip = e ? e->GetParam<CEquipParam>(CActionParam::EQUIP) : nullptr;
    if (!equip)
        return false;
    const SEquipTransaction& t = equip->transaction;
    out.reload = equip->reload || t.reload;
    out.slot5 = t.InvolvesSlot(5);
    out.slot6 = t.InvolvesSlot(6);
    out.slot28 = t.InvolvesSlot(28);
    out.sourceHand = t.GetStartHandheld();
    out.targetHand = t.GetEndHandheld();
    return true;
}

int CTactUnitPlannerSeam::GetActiveHandUsage() const
{
    const CItemModeEntry* mode = ActiveMode(m_unit);
    const SubMode* sub = mode ? mode->GetSubMode() : nullptr;
    return sub && sub->influencer ? sub->influencer->usageKind : -1;
}

int CTactUnitPlannerSeam::GetActiveHandKind() const
{
    const CItemModeEntry* mode = ActiveMode(m_unit);
    return mode ? mode->GetKind() : 0;
}

void CTactUnitPlannerSeam::FireHandItems(uint32_t start, uint32_t duration)
{
    for (const int hand : {1, 2}) {
        CItem* item = m_unit.GetHandItem(hand, 0, false);
        if (item && item->animPlanner)
            item->animPlanner->PlayItemAnimation(start, duration);
    }
}

void CTactUnitPlannerSeam::SuspendShadow()
{
    m_unit.SuspendShadow();
}

void CTactUnitPlannerSeam::ResumeShadow()
{
    m_unit.ResumeShadow();
}

// ---- the planner of the body

CTactUnitAnimation::CTactUnitAnimation(CTactUnit& unit) : m_unit(unit), m_seam(unit)
{
    MakePlanner();
}

void CTactUnitAnimation::MakePlanner()
{
    CStratUnit* soldier = m_unit.GetStratUnit();
    IAnimSubject* subject = soldier ? soldier->animSubject.get() : nullptr;
    // A planner read from a save without a body yet keeps what it read when it is of the body's kind.
    auto* loadedHuman = dynamic_cast<TactHumanoidAnimPlanner*>(m_planner.get());
    auto* loadedBody = dynamic_cast<TactNonHumanoidAnimPlanner*>(m_planner.get());
    const bool loaded = m_planner && !m_planner->GetOwner();
    if (auto* human = dynamic_cast<CHumanoidAnimSubject*>(subject)) {
        if (loaded && loadedHuman)
            loadedHuman->Attach(human, &m_seam);
        else
            m_planner = std::make_unique<TactHumanoidAnimPlanner>(human, &m_seam);
    } else if (auto* body = dynamic_cast<CNonHumanoidAnimSubject*>(subject)) {
        if (loaded && loadedBody)
            loadedBody->Attach(body, &m_seam);
        else
            m_planner = std::make_unique<TactNonHumanoidAnimPlanner>(body, &m_seam);
    }
}

void CTactUnitAnimation::AdoptPlanner(std::unique_ptr<CAnimPlanner> planner)
{
    Release();
    m_planner = std::move(planner);
    if (m_scene && m_planner && !m_planner->GetOwner()) {
        MakePlanner();
        Apply();
    }
}

CTactUnitAnimation::~CTactUnitAnimation()
{
    Release();
}

void CTactUnitAnimation::Apply()
{
    CStratUnit* soldier = m_unit.GetStratUnit();
    if (m_planner && soldier && soldier->animSubject)
        soldier->animSubject->SetPlanner(m_planner.get(), false);
}

void CTactUnitAnimation::Release()
{
    CStratUnit* soldier = m_unit.GetStratUnit();
    if (m_planner && soldier && soldier->animSubject && soldier->animSubject->GetPlanner() == m_planner.get())
        soldier->animSubject->SetPlanner(nullptr, true);
}

void CTactUnitAnimation::Plan(uint32_t now)
{
    if (m_planner)
        m_planner->Plan(now);
}

// ---- the body in the scene

bool CTactUnitAnimation::ShowBody(CSceneObject* scene)
{
    CStratUnit* soldier = m_unit.GetStratUnit();
    if (!scene || !soldier || m_refused)
        return false;
    if (m_scene == scene)
        return true;
    if (m_scene)
        HideBody();
    if (!soldier->animSubject)
        soldier->CreateAnimSubject();
    if (!soldier->animSubject || !soldier->animSubject->GetAnimatedModel()) {
        m_refused = true;
        return false;
    }
    if (!m_planner || !m_planner->GetOwner())
        MakePlanner();
    // The nodes of the scene the soldier stood in before stay with that scene.
    soldier->DetachFromScene();
    soldier->MoveToScene(scene, nullptr, false);
    if (soldier->scene != scene || !soldier->node) {
        m_refused = true;
        return false;
    }
    m_scene = scene;
    // A planner read from a save was planned for the tick the mission was saved at: it plans again
    // from the next tick on, as the saved mission's planner did.
    const auto* loadedHuman = dynamic_cast<const TactHumanoidAnimPlanner*>(m_planner.get());
    const auto* loadedBody = dynamic_cast<const TactNonHumanoidAnimPlanner*>(m_planner.get());
    const bool restored = (loadedHuman && loadedHuman->IsRestored()) || (loadedBody && loadedBody->IsRestored());
    const CUnitMng* units = m_unit.GetUnitMng();
    m_plannedTick = restored && units ? units->GetGameTick() : -1;
    Apply();
    return true;
}

void CTactUnitAnimation::UpdateBody(int32_t tick, uint32_t now)
{
    CStratUnit* soldier = m_unit.GetStratUnit();
    if (!m_scene || !soldier)
        return;
    if (m_planner && tick != m_plannedTick) {
        m_plannedTick = tick;
        m_planner->Plan(now);
    }
    soldier->Update(int(now), false, false, true);
}

void CTactUnitAnimation::HideBody()
{
    Release();
    CStratUnit* soldier = m_unit.GetStratUnit();
    if (m_scene && soldier && soldier->scene == m_scene)
        soldier->RemoveFromScene();
    m_scene = nullptr;
    m_refused = false;
    m_plannedTick = -1;
}

// ---- the unit's share

uint32_t CTactUnit::GetAnimTime() const
{
    const CTactGame* game = m_unitMng ? m_unitMng->GetGame() : nullptr;
    uint32_t now = AnimNowMs(GameTick(), game ? game->GetTickRatio() : 0.0f);
    // The clock never runs backwards, also when the game's speed changes.
    if (lastUpdateTime != 0 && now < uint32_t(lastUpdateTime))
        now = uint32_t(lastUpdateTime);
    return now;
}

namespace {

// The blob shadow is shown while the game's option is on and the unit does not stand on a ladder.
bool ShadowWanted(const CTactUnit& unit)
{
    const CUnitMng* units = unit.GetUnitMng();
    const CPlatformMng* map = units ? units->GetPlatforms() : nullptr;
    const UnitPredictData* data = unit.currentData.get();
    const bool ladder = map && data && map->IsValidField(data->field) &&
                        map->GetLadderSide(data->field, data->shapeId) != 0;
    return units && units->GetEventOptions().AreShadowsOn() && !ladder;
}

}   // namespace

const CPhysBody* PhysicalBodyOf(const CStratUnit* soldier)
{
    const auto* subject = soldier ? dynamic_cast<const CAnimSubject*>(soldier->animSubject.get()) : nullptr;
    const CSubject* inner = subject ? subject->GetSubject() : nullptr;
    const CPhysAnimController* controller = inner ? inner->GetPhysController() : nullptr;
    return controller ? controller->GetCurrentBody() : nullptr;
}

void CTactUnit::SuspendShadow()
{
    shadowSuspended = true;
    if (m_stratUnit)
        m_stratUnit->SetShadowEnabled(false);
}

void CTactUnit::ResumeShadow()
{
    shadowSuspended = false;
    if (m_stratUnit && placed && ShadowWanted(*this)) {
        PlaceShadow();
        m_stratUnit->SetShadowEnabled(true);
    }
}

bool CTactUnit::ShouldAnimate() const
{
    if (!placed || !m_stratUnit || !currentData || !PhysicalBodyOf(m_stratUnit))
        return false;
    if (IsPlayerControlled())
        return true;
    const CPlatformMng* map = Platforms();
    if (map && map->IsValidField(currentData->field) && IsLadderField(currentData->field, currentData->shapeId))
        return true;
    return visibility.IsSeenByPlayer(8);
}

void CTactUnit::SetSubjectToGrPos()
{
    if (!placed || !grData || !animation || !animation->HasBody())
        return;
    // The planner plants the body on the present entry again, where GrData.pos stands, and the
    // body takes that pose at once.
    animation->Release();
    animation->Apply();
    const uint32_t now = GetAnimTime();
    lastUpdateTime = int32_t(now);
    animation->UpdateBody(GameTick(), now);
}

void CTactUnit::UpdateVisual(CSceneObject* scene)
{
    if (!placed || !m_stratUnit)
        return;
    UpdatePresentation();
    if (scene && !markersMade) {
        markersMade = true;
        RefreshMarkers();
    }
    PlaceMarkers(m_unitMng && m_unitMng->GetMarkers());
    UpdateLabel(scene);
    if (!scene)
        return;
    if (!animation)
        animation = std::make_unique<CTactUnitAnimation>(*this);
    if (!animation->HasBody()) {
        if (!animation->ShowBody(scene))
            return;
        // The frame's marker pass ran before the body had nodes: the body just set into the scene
        // takes the marker's showing or hiding at once, so that a unit the player does not see is
        // not shown and posed for a frame (the first frame of a mission or of a loaded one).
        visibility.UpdateMarker();
    }
    // The body is animated only while that is worth the effort: a unit the player controls or
    // sees, or one on a ladder; the others keep their pose and clock until they are seen again.
    if (ShouldAnimate()) {
        const uint32_t now = GetAnimTime();
        lastUpdateTime = int32_t(now);
        animation->UpdateBody(GameTick(), now);
    }
    // The blob shadow lies under the unit while the option is on, but not on a ladder, and not
    // while the planner has suspended it.
    const bool shadow = !shadowSuspended && ShadowWanted(*this);
    if (shadow)
        PlaceShadow();
    m_stratUnit->SetShadowEnabled(shadow);
}

bool CTactUnit::HasBody() const
{
    return animation && animation->HasBody();
}

void CTactUnit::ReleaseBody()
{
    if (animation)
        animation->HideBody();
    // The markers leave with the body; the next placing makes them again.
    ReleaseMarkers();
    ClearFiringNodes(*this);
    markersMade = false;
}

// ---- the body's state in a save

void CTactUnit::WriteAnimationState()
{
    MDSOutStream* writer = mdsrec::WriterOf(recordStream);
    if (!placed || !writer || !m_stratUnit)
        return;
    auto* subject = dynamic_cast<CAnimSubject*>(m_stratUnit->animSubject.get());
    CSubject* inner = subject ? subject->GetSubject() : nullptr;
    if (!inner)
        return;
    if (m_stratUnit->humanoid) {
        // A humanoid soldier's body without the humanoid state writes nothing rather than a block
        // a load would take for another kind.
        if (auto* human = dynamic_cast<CHumanoidSubject*>(inner))
            human->WriteHumanoid(writer);
    } else {
        inner->WriteState(writer);
    }
}

void CTactUnit::ReadAnimationState()
{
    plan->owner = this;
    Loader* reader = mdsrec::ReaderOf(recordStream);
    if (!placed || !reader)
        return;
    // The block is read only when it stands there: a unit saved without a body has none, and the
    // subject's reader gives the stream back untouched when its opening keyword is missing.
    std::unique_ptr<CUnitAnimSubject> subject;
    int result = -1;
    if (isHumanoid) {
        auto human = std::make_unique<CHumanoidAnimSubject>();
        if (human->GetHumanoidSubject())
            result = human->GetHumanoidSubject()->ReadHumanoid(reader, true);
        subject = std::move(human);
    } else {
        auto body = std::make_unique<CNonHumanoidAnimSubject>();
        if (body->GetSubject())
            result = body->GetSubject()->ReadState(reader, true);
        subject = std::move(body);
    }
    heldSubject.reset();
    if (result == 0)
        heldSubject = std::move(subject);
    ResetExclamationVariants();
}

void CTactUnit::AttachStratUnit(CStratUnit* stratUnit)
{
    LinkSoldier(stratUnit);
    auraManager.SetOwner(this);
    mindControler.SetOwner(this);
    plan->owner = this;
    plan->ResolveUnitLinks();
    std::unique_ptr<IAnimSubject> held = std::move(heldSubject);
    if (held && stratUnit) {
        auto* human = dynamic_cast<CHumanoidAnimSubject*>(held.get());
        auto* body = dynamic_cast<CNonHumanoidAnimSubject*>(held.get());
        if (stratUnit->humanoid ? human != nullptr : body != nullptr) {
            // The soldier's body of the mission before goes with its planners; the body shown
            // next takes the read subject and the unit's planner of its kind.
            if (animation)
                animation->HideBody();
            stratUnit->ReleaseAnimation();
            if (human)
                human->RebindToUnit(stratUnit);
            else
                body->RebindToUnit(stratUnit);
            stratUnit->SetAnimSubject(std::move(held));
            stratUnit->CreatePlanners();
        } else {
            OLK_REPORT("saved unit %d holds a body of another kind than its soldier's; the soldier keeps his\n", id);
        }
    }
    auraCaster.Attach(this);
    tactCharacter.AfterLoad(this);
    if (AI)
        AI->SetOwner(this), AI->AfterLoad();
    CopyPlannedData();
}
