/*
 * Keeps a list of timed circular areas and turns each into auras on units plus particles and a
 * sound. The Add methods fill an SEffect and pass it to AddArea, which gives it an id, a position
 * and its visuals. Tick then counts each area down through UpdateArea and hands expired ones to
 * RemoveArea, which takes back the auras before the entry goes. The id ties an area to its auras,
 * while particle and sound handles tie it to the visuals object. The scene form at the end maps
 * those handles to scene nodes and engine sounds.
 */
#include "game/units/sight/CInfluenceAreaSolver.h"

#include "game/items/ItemServices.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/tact/scene/CTactScene.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/particles/ParticleInterface.h"
#include "libvorrel/scene/particles/SceneParticleNode.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <algorithm>
#include <limits>

CInfluenceAreaSolver::CInfluenceAreaSolver() = default;

CInfluenceAreaSolver::~CInfluenceAreaSolver() = default;

int CInfluenceAreaSolver::AddArea(SEffect effect)
{
    // The counter stops at the largest int, since going past it would be signed overflow.
    effect.id = idData;
    if (idData < std::numeric_limits<int>::max())
        ++idData;
    // The position is fixed here once, and later distance tests use it rather than the field. With
    // neither service set it stays as the caller left it.
    if (m_platforms)
        effect.position = m_platforms->GetFieldPosition(effect.field);
    else if (m_visuals)
        effect.position = m_visuals->FieldPosition(effect.field);
    // The starting life is kept because ticksLeft shrinks and UpdateArea spreads the damage over
    // the whole life.
    effect.tickCount = effect.ticksLeft;
    effects.push_back(effect);
    // The visuals are made on the stored element, not on the parameter, so that the handles end up
    // in the list where RemoveArea looks for them.
    MakeVisuals(effects.back());
    return effects.back().id;
}

namespace {

// A burning area: fire, or acid that burns the same way.
SEffect BurningArea(const SFieldId& field, float radius, bool fragment, int ticks, float permDamage, float tempDamage,
                    float stunDamage, bool acid)
{
    // The id, position and tickCount are left at their defaults for AddArea to fill in.
    SEffect e;
    e.effect = SEffect::BURNING;
    e.isAcid = acid;
    e.field = field;
    e.radius = radius;
    e.fragment = fragment;
    e.ticksLeft = ticks;
    e.permDamage = permDamage;
    e.tempDamage = tempDamage;
    e.stunDamage = stunDamage;
    return e;
}

}   // namespace

int CInfluenceAreaSolver::AddFire(const SFieldId& field, float radius, bool fragment, int ticks, float permDamage,
                                  float tempDamage, float stunDamage)
{
    return AddArea(BurningArea(field, radius, fragment, ticks, permDamage, tempDamage, stunDamage, false));
}

int CInfluenceAreaSolver::AddAcid(const SFieldId& field, float radius, bool fragment, int ticks, float permDamage,
                                  float tempDamage, float stunDamage)
{
    return AddArea(BurningArea(field, radius, fragment, ticks, permDamage, tempDamage, stunDamage, true));
}

int CInfluenceAreaSolver::AddSmoke(const SFieldId& field, float radius, bool fragment, int ticks, float strength,
                                   int detection)
{
    SEffect e;
    e.effect = SEffect::CLOAKED;
    e.field = field;
    e.radius = radius;
    e.fragment = fragment;
    e.ticksLeft = ticks;
    e.strength = strength;
    e.detection = detection;
    return AddArea(e);
}

void CInfluenceAreaSolver::Tick()
{
    for (size_t i = 0; i < effects.size();) {
        if (UpdateArea(i))
            RemoveArea(i);   // the next area moves into place i
        else
            ++i;
    }
}

namespace {

// A unit inside a fire or acid area burns under the area's id for as long as it stays; the entry is
// laid anew only when the share of the damage changed (a fragment area burns less at its rim).
void ApplyBurning(CAuraManager& auras, int id, float perm, float temp, float stun)
{
    // Stored entries are compared with the armour coefficient multiplied in, while Add below is
    // given the unscaled values. The match is exact, so a changed coefficient also lays the entry
    // anew.
    const float armour = auras.GetOwner() ? auras.GetOwner()->GetArmourCoeff(7) : 1.0f;
    for (const Burning& b : auras.burning.subauras)
        if (b.id == id && b.infinite && b.permDamage == perm * armour && b.tempDamage == temp * armour &&
            b.stunDamage == stun * armour)
            return;
    auras.burning.Add(id, perm, temp, stun, true, 0);
}

}   // namespace

void CInfluenceAreaSolver::Withdraw(CTactUnit& unit, const SEffect& effect)
{
    // UpdateArea calls this on every tick for a unit outside the area, whether or not it ever had
    // the aura, so Remove has to accept an id it does not hold.
    CAuraManager& auras = unit.GetAuras();
    switch (effect.effect) {
    case SEffect::BURNING: auras.burning.Remove(effect.id); break;
    case SEffect::BLINDED: auras.blinded.Remove(effect.id); break;
    case SEffect::CLOAKED: auras.cloaked.Remove(effect.id); break;
    default: break;
    }
}

bool CInfluenceAreaSolver::UpdateArea(size_t i)
{
    SEffect& e = effects[i];
    // The count drops before the area acts: one added with 3 ticks works on two ticks and expires
    // on the third. On true the auras are still in place, and the caller must follow with
    // RemoveArea as Tick does.
    --e.ticksLeft;
    if (e.ticksLeft < 1)
        return true;
    // Without units the area still ages and expires.
    if (!m_units)
        return false;
    for (const auto& u : m_units->GetUnits()) {
        CTactUnit* unit = u.get();
        if (!unit || !unit->IsPlaced() || !unit->IsAlive())
            continue;
        const float d = unit->GetWorldPosition().Distance(e.position);
        // The negated test also sends a distance that is not a number to the withdrawal.
        if (!(d < 0.9f * e.radius)) {
            Withdraw(*unit, e);
            continue;
        }
        // A fragment area weakens towards its rim: with radius 100 a unit at distance 50 gets 0.5.
        // The 0.9 limit above keeps the share over about 0.1. Only burning uses it.
        float f = e.fragment && e.radius > 0.0f ? (e.radius - d) / e.radius : 1.0f;
        CAuraManager& auras = unit->GetAuras();
        switch (e.effect) {
        case SEffect::BURNING:
            // Damage values are totals for the whole life: share 0.5 over 10 ticks gives 0.05, so
            // a permDamage of 40 is laid as 2.
            f /= float(std::max(1, e.tickCount));
            if (f > 0.0f)
                ApplyBurning(auras, e.id, f * e.permDamage, f * e.tempDamage, f * e.stunDamage);
            break;
        case SEffect::BLINDED:
            // The aura is added once on entry; adding it on each tick would pile up entries under
            // the same id.
            if (!auras.blinded.Contains(e.id))
                auras.blinded.Add(e.id, e.strength, true, 0);
            break;
        case SEffect::CLOAKED:
            if (!auras.cloaked.Contains(e.id))
                auras.cloaked.Add(e.id, e.detection, e.strength);
            break;
        default: break;
        }
    }
    return false;
}

void CInfluenceAreaSolver::WithdrawFromAll(const SEffect& effect)
{
    // Every unit loses the area's aura, also those that died or left the map meanwhile.
    if (!m_units)
        return;
    for (const auto& u : m_units->GetUnits())
        if (u)
            Withdraw(*u, effect);
}

void CInfluenceAreaSolver::RemoveArea(size_t i)
{
    if (i >= effects.size())
        return;
    // This reference dies with the erase below, so auras and handles must be dealt with first. The
    // handles mean something only to the visuals object that gave them out.
    SEffect& e = effects[i];
    WithdrawFromAll(e);
    if (m_visuals) {
        for (int handle : e.particles)
            m_visuals->StopParticles(handle);
        if (e.sound)
            m_visuals->StopSound(e.sound);
    }
    effects.erase(effects.begin() + long(i));
}

void CInfluenceAreaSolver::RemoveAll()
{
    // Going from the back spares the erase from shifting the remaining areas.
    while (!effects.empty())
        RemoveArea(effects.size() - 1);
}

bool CInfluenceAreaSolver::IsInAnyArea(const SFieldId& field, int footprintClass) const
{
    if (!m_platforms)
        return false;
    // The full radius counts here, not the 0.9 that UpdateArea uses: with radius 100 a point at 95
    // is in the area, though a unit there gets no aura.
    const Vector3 p = m_platforms->GetFootprintWorldPoint(field, footprintClass);
    for (const SEffect& e : effects)
        if (p.Distance(e.position) < e.radius)
            return true;
    return false;
}

void CInfluenceAreaSolver::MakeVisuals(SEffect& e)
{
    // Old handles are forgotten without being stopped, so RecreateVisuals is meant for areas whose
    // particles and sounds no longer run, as after a load.
    e.particles.clear();
    e.sound = 0;
    if (!m_visuals)
        return;
    std::vector<SFieldId> fields;
    m_visuals->FieldsInRadius(e.field, e.radius, fields);
    // Only every k-th field gets a group, which bounds the number in large areas: 44 fields give
    // step 2 and 22 groups, 150 fields give step 10 and 15 groups.
    const size_t k = std::max<size_t>(2, fields.size() / 15);
    auto add = [&](const char* file, const Vector3& at) {
        // A handle of 0 means nothing was made and is not kept.
        if (int handle = m_visuals->AddParticles(file, at))
            e.particles.push_back(handle);
    };
    int soundKind = 0;
    if (e.effect == SEffect::BURNING && !e.isAcid) {
        add(CInfluenceAreaSolver::FIRE_CENTRE, e.position);
        for (size_t i = 0; i < fields.size(); i += k) {
            const Vector3 p = m_visuals->FieldPosition(fields[i]);
            add(p.Distance(e.position) <= e.radius / 2.0f ? FIRE_NEAR : FIRE_FAR, p);
        }
        soundKind = 0;
    } else if (e.effect == SEffect::BURNING) {
        for (size_t i = 0; i < fields.size(); i += k)
            add(ACID, m_visuals->FieldPosition(fields[i]));
        soundKind = 1;
    } else if (e.effect == SEffect::CLOAKED) {
        for (size_t i = 0; i < fields.size(); i += k)
            add(SMOKE, m_visuals->FieldPosition(fields[i]));
        soundKind = 2;
    } else {
        // Other kinds, blinding among them, have neither particles nor sound.
        return;
    }
    e.sound = m_visuals->PlaySound(soundKind, e.position);
}

void CInfluenceAreaSolver::RecreateVisuals()
{
    for (SEffect& e : effects)
        MakeVisuals(e);
}

// --- the scene form ---------------------------------------------------------------------------------

CInfluenceAreaSceneVisuals::CInfluenceAreaSceneVisuals(CTactScene* scene, CPathMng* paths, CPlatformMng* platforms)
    : m_scene(scene), m_paths(paths), m_platforms(platforms)
{
    // Both tables are indexed by the sound kind that MakeVisuals passes, so their order must match
    // it.
    static const char* const FILES[3] = {CInfluenceAreaSolver::FIRE_SOUND, CInfluenceAreaSolver::ACID_SOUND,
                                         CInfluenceAreaSolver::SMOKE_SOUND};
    static const float GAINS[3] = {0.8f, 0.5f, 0.8f};
    for (int k = 0; k < 3; ++k) {
        m_sounds[k].SetFileName(FILES[k]);
        m_sounds[k].emitters.fadeGain = GAINS[k];
    }
    m_sounds[0].emitters.looping = true;
}

CInfluenceAreaSceneVisuals::~CInfluenceAreaSceneVisuals()
{
    // Particle groups are not stopped here. A solver that still points to this object must be
    // given other visuals, or null, before it is used again.
    for (CSoundEffect& s : m_sounds)
        s.Stop();
}

void CInfluenceAreaSceneVisuals::FieldsInRadius(const SFieldId& centre, float radius, std::vector<SFieldId>& out)
{
    // Clearing first means that without a path manager the caller gets an empty list, not old
    // fields.
    out.clear();
    if (m_paths)
        m_paths->GetFieldsInRadius(centre, radius, nullptr, &out);
}

Vector3 CInfluenceAreaSceneVisuals::FieldPosition(const SFieldId& field)
{
    return m_platforms ? m_platforms->GetFieldPosition(field) : Vector3(0.0f, 0.0f, 0.0f);
}

int CInfluenceAreaSceneVisuals::AddParticles(const char* file, const Vector3& position)
{
    SceneNode* node = m_scene ? m_scene->AddParticle(nullptr, file, position) : nullptr;
    if (!node)
        return 0;
    // Handles start at 1 and a number is used up only on success, so 0 stays free for "none".
    m_groups.push_back({m_nextHandle, node});
    return m_nextHandle++;
}

void CInfluenceAreaSceneVisuals::StopParticles(int handle)
{
    const auto it = std::find_if(m_groups.begin(), m_groups.end(), [&](const SGroup& g) { return g.handle == handle; });
    if (it == m_groups.end())
        return;
    // The node is copied out before the erase invalidates the iterator. The handle is spent even
    // if the node turns out to be gone, so a second stop does nothing.
    SceneNode* node = it->node;
    m_groups.erase(it);
    // Only a group that still hangs below the scene root is touched.
    UScene* scene = m_scene ? m_scene->GetScene() : nullptr;
    SceneNode* root = scene ? scene->GetSceneRoot() : nullptr;
    if (!root)
        return;
    const std::vector<SceneNode*>& children = root->GetChildren();
    if (std::find(children.begin(), children.end(), node) == children.end())
        return;
    // The type is checked before the downcast, as other nodes hang under the root too. Only
    // emission ends; the node is not removed here.
    if (node->GetType() == SceneNode::TYPE_PARTICLE)
        if (ParticleInterface* system = static_cast<SceneParticleNode*>(node)->GetSystem())
            system->StopEmission();
}

int CInfluenceAreaSceneVisuals::PlaySound(int kind, const Vector3& position)
{
    // The kind indexes m_sounds, so anything outside 0 to 2 must be turned away.
    if (kind < 0 || kind > 2)
        return 0;
    const float at[3] = {position.x, position.y, position.z};
    return m_sounds[kind].Play(1.0f, true, at);
}

void CInfluenceAreaSceneVisuals::StopSound(int handle)
{
    // The engine is looked up on each call and may be null; handle 0 never reaches it.
    if (NewSoundEngine* engine = itemsvc::GetSoundEngine(); engine && handle)
        engine->StopSound(handle);
}
