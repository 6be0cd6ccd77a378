#include "game/units/auras/AuraCaster.h"

#include "game/units/auras/AuraKeyProbe.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cmath>
#include <limits>

int32_t AuraCaster::idCounter = AuraCaster::FIRST_ID;

namespace {

// The worn slots, in the order their items are registered: armour, helmet, eyes, skeleton, upper
// and lower limbs, vambraces, suit, circlet, collar.
constexpr int FIRST_WORN_SLOT = 7;
constexpr int LAST_WORN_SLOT = 16;

// The effects a target holds once per casting unit, keyed by that unit's id.
bool IsHeldPerCaster(int effect)
{
    return effect == 18 || effect == 26 || effect == 31 || effect == 32;
}

// The perception modes in which the bearer's sight counts.
constexpr int VISION_MODES = 7;

// The keys of loaded effects that no caster holds any more: the units lose them at the next update
// of any caster.
std::vector<int32_t> g_orphanKeys;

template <class... Args>
void Report(const char* format, Args... args)
{
    olk::CAssertReturnScope scope;
    OLK_REPORT(format, args...);
}

// A caster read from a save holds its effects without their templates, and its unit casts its
// worn and trained effects anew. When the new effects match the saved ones that never run out in
// number, they take the saved ids in order, so that the keys the targets hold stay owned; the
// saved ids left over (a timed aura, a list that changed) become orphans. The shared counter goes
// beyond every id held.
void AdoptSavedIds(std::vector<AuraCaster::Effect>& effects, const std::vector<AuraCaster::Effect>& saved)
{
    std::vector<int32_t> lasting, orphans;
    int32_t largest = AuraCaster::idCounter - 1;
    for (const AuraCaster::Effect& e : saved) {
        (e.infinite ? lasting : orphans).push_back(e.id);
        largest = std::max(largest, e.id);
    }
    if (lasting.size() == effects.size()) {
        for (size_t i = 0; i < effects.size(); ++i)
            effects[i].id = lasting[i];
    } else {
        orphans.insert(orphans.end(), lasting.begin(), lasting.end());
    }
    for (const AuraCaster::Effect& e : effects)
        largest = std::max(largest, e.id);
    AuraCaster::idCounter = largest < INT32_MAX ? largest + 1 : largest;
    if (!orphans.empty()) {
        Report("Aura caster: %d saved effects are cast no more; their targets lose them", int(orphans.size()));
        g_orphanKeys.insert(g_orphanKeys.end(), orphans.begin(), orphans.end());
    }
}

// Every unit loses what the orphaned keys hold in the lists keyed by the casters' entries.
void WithdrawOrphans(CUnitMng& units)
{
    if (g_orphanKeys.empty())
        return;
    for (const auto& u : units.GetUnits()) {
        if (!u)
            break;
        for (int effect = 12; effect <= 32; ++effect)
            if (CAuraManager::HasEffectMember(effect) && !CAuraManager::IsKeyedByCaster(effect))
                for (int32_t key : g_orphanKeys)
                    u->auraManager.RemoveEffect(effect, key);
    }
    g_orphanKeys.clear();
}

// Whether the root of the squared distance, taken in float, is below the reach. Away from the
// boundary the squared distance decides alone: a relative margin of 1e-6 on the square is far
// wider than the rounding of the root (6e-8), so the answer is the root's. Near the boundary, and
// for a reach that is not a positive finite number, the root is taken.
struct SReach
{
    SReach() = default;
    explicit SReach(float r) : reach(r)
    {
        if (reach > 0.0f && reach <= std::numeric_limits<float>::max()) {
            const double r2 = double(reach) * double(reach);
            surelyInside = r2 * (1.0 - 1e-6);
            surelyOutside = r2 * (1.0 + 1e-6);
        }
    }
    bool IsCloser(float squared) const
    {
        if (double(squared) < surelyInside)
            return true;
        if (double(squared) > surelyOutside)
            return false;
        return std::sqrt(squared) < reach;
    }
    float reach = 0.0f;
    // Without a fast answer (NaN bounds) every comparison fails and the root is taken.
    double surelyInside = std::numeric_limits<double>::quiet_NaN();
    double surelyOutside = std::numeric_limits<double>::quiet_NaN();
};

Influencer AbilityTemplate(int effect)
{
    Influencer t;
    t.effect = effect;
    t.areaKind = AuraCaster::AREA_VIS_FRIEND;
    t.strength = 1.0f;
    return t;
}

}   // namespace

void AuraCaster::WithdrawDirect()
{
    CUnitMng* units = m_owner ? m_owner->GetUnitMng() : nullptr;
    for (const SDirect& d : m_direct) {
        CTactUnit* target = units ? units->GetUnit(d.target) : nullptr;
        if (!target && m_owner && d.target == m_owner->id)
            target = m_owner;
        if (target)
            target->auraManager.RemoveEffect(d.effect, d.key);
    }
    m_direct.clear();
}

void AuraCaster::Init(CTactUnit* unit)
{
    if (m_owner == unit)
        WithdrawDirect();
    // Effects without an owner were read from a save.
    std::vector<Effect> saved;
    if (!m_owner && unit)
        saved.swap(effects);
    m_direct.clear();
    m_owner = unit;
    effects.clear();
    if (!m_owner)
        return;
    struct Adopt
    {
        std::vector<Effect>& effects;
        const std::vector<Effect>& saved;
        ~Adopt()
        {
            if (!saved.empty())
                AdoptSavedIds(effects, saved);
        }
    } adopt{effects, saved};
    AddEquippedAuras();
    const CStratUnit* soldier = m_owner->GetStratUnit();
    const CCharacter* character = soldier ? soldier->GetCharacter() : nullptr;
    if (!character)
        return;
    if (character->trainings.HasAbility(ABILITY_LEADERSHIP))
        StartLeadershipAura();
    if (character->trainings.HasAbility(ABILITY_GROUP_BONUS))
        StartEnemyBonusAura();
}

void AuraCaster::AddEquippedAuras()
{
    CStratUnit* soldier = m_owner ? m_owner->GetStratUnit() : nullptr;
    CInventory* inventory = soldier ? soldier->GetInventory() : nullptr;
    if (!inventory)
        return;
    for (int kind = FIRST_WORN_SLOT; kind <= LAST_WORN_SLOT; ++kind) {
        const int count = inventory->CountItemsInSlot(kind);
        for (int i = 0; i < count; ++i)
            if (const CItem* item = inventory->GetSlotItem(i, kind))
                AddItemAuras(*item);
    }
}

void AuraCaster::AddItemAuras(const CItem& item)
{
    if (item.IsReceptacle()) {
        const CItemList& attached = item.GetAttachments();
        for (int i = 0; i < attached.GetCount(); ++i)
            if (const CItem* part = attached.GetAt(i))
                AddItemAuras(*part);
    }
    if (!item.HasModes())
        return;
    const CItemWeapon* weapon = GetCurrentWeapon(item);
    const Influencer* templ = weapon ? weapon->GetInfluencer() : nullptr;
    if (!templ)
        return;
    switch (weapon->GetAreaKind(false)) {
    case AREA_OWNER:
        if (m_owner)
            ApplyDirect(*m_owner, *weapon);
        break;
    case AREA_ALL:
    {
        // Every unit of the mission, the bearer too while it is not listed yet (it is being made).
        bool ownerListed = false;
        if (CUnitMng* units = m_owner ? m_owner->GetUnitMng() : nullptr)
            for (const auto& u : units->GetUnits()) {
                if (!u)
                    break;
                ownerListed = ownerListed || u.get() == m_owner;
                ApplyDirect(*u, *weapon);
            }
        if (m_owner && !ownerListed)
            ApplyDirect(*m_owner, *weapon);
        break;
    }
    case AREA_CONSTANT:
    case AREA_VISIBILITY:
    case AREA_VIS_ENEMY:
    case AREA_VIS_FRIEND: {
        Influencer copy = *templ;
        copy.areaKind = weapon->GetAreaKind(false);
        AppendInfinite(copy);
        break;
    }
    default:
        break;
    }
}

void AuraCaster::AppendInfinite(const Influencer& templ)
{
    Effect e;
    e.id = idCounter++;
    e.influencer = templ;
    e.infinite = true;
    effects.push_back(std::move(e));
}

void AuraCaster::AddTimedEffect(const Influencer& templ)
{
    Effect e;
    e.id = idCounter++;
    e.influencer = templ;
    e.infinite = templ.time < 0.3f;
    // Whole ticks; a time beyond the counter's range lasts as long as the counter can.
    const float t = templ.time;
    e.tickLeft = t >= 2147483520.0f ? INT32_MAX : t > -2147483520.0f ? int32_t(t) : 0;
    effects.push_back(std::move(e));
}

void AuraCaster::StartLeadershipAura()
{
    AppendInfinite(AbilityTemplate(EFFECT_LEADERSHIP));
}

void AuraCaster::StartEnemyBonusAura()
{
    AppendInfinite(AbilityTemplate(EFFECT_ENEMY_BONUS));
}

void AuraCaster::Update()
{
    CUnitMng* units = m_owner ? m_owner->GetUnitMng() : nullptr;
    if (units)
        WithdrawOrphans(*units);
    if (effects.empty() || !units)
        return;
    const auto& list = units->GetUnits();
    // The bearer's position once for the whole pass; the targets' are kept by the units per tick.
    const int32_t tick = units->GetGameTick();
    const Vector3& from = m_owner->GetTickWorldPosition(tick);
    // What each effect asks of every target, worked out once: its id (which names the member that
    // holds it) and the key it is held under, and for an effect of constant radius its reach (the
    // distance alone decides).
    struct SProbe
    {
        const Effect* effect;
        int id;
        int held;
        SReach reach;
        bool constant;
    };
    constexpr size_t FEW = 8;
    SProbe few[FEW];
    std::vector<SProbe> many;
    SProbe* probes = few;
    if (effects.size() > FEW) {
        many.resize(effects.size());
        probes = many.data();
    }
    size_t probeCount = 0;
    for (const Effect& e : effects) {
        const int effect = e.influencer.effect;
        if (CAuraManager::HasEffectMember(effect))
            probes[probeCount++] = {&e, effect, KeyFor(effect, e.id), SReach(e.influencer.radius * 100.0f),
                                    e.influencer.areaKind == AREA_CONSTANT};
    }
    // Every placed unit against every effect. Most targets neither enter nor leave an effect in a
    // tick: whether the unit lives (its health, read through its soldier) is asked only when an
    // effect would be laid or withdrawn, for a dead unit is neither given nor relieved. Laying an
    // effect never changes a unit's health, so the answer holds for all of the target's effects.
    for (const auto& u : list) {
        if (!u)
            break;
        CTactUnit& target = *u;
        if (!target.IsPlaced())
            continue;
        int alive = -1;
        const auto isAlive = [&alive, &target] {
            if (alive < 0)
                alive = target.IsAlive() ? 1 : 0;
            return alive != 0;
        };
        const Vector3& to = target.GetTickWorldPosition(tick);
        const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
        const float squared = dx * dx + dy * dy + dz * dz;
        for (size_t k = 0; k < probeCount; ++k) {
            const SProbe& p = probes[k];
            const bool inside = p.constant ? p.reach.IsCloser(squared) : IsInside(*p.effect, target, from, to);
            const int effect = p.id;
            if (inside) {
                if (!RefusesSelf(effect, target) && !AuraListHolds(target.auraManager, effect, p.held) && isAlive())
                    ApplyIfAbsent(target, p.effect->influencer, p.effect->id);
            } else if (AuraListHolds(target.auraManager, effect, p.held) && isAlive()) {
                // A list that does not hold the key has nothing to withdraw.
                target.auraManager.RemoveEffect(effect, p.held);
            }
        }
    }
    for (size_t i = 0; i < effects.size();) {
        Effect& e = effects[i];
        if (!e.infinite && e.tickLeft > INT32_MIN)
            --e.tickLeft;
        // A count that started at 0 or below (a time under 1, or a loaded value) ends at once
        // instead of never.
        if (e.infinite || e.tickLeft > 0) {
            ++i;
            continue;
        }
        for (const auto& u : list) {
            if (!u)
                break;
            if (u->IsPlaced() && u->IsAlive())
                RemoveEffect(*u, e.influencer, e.id);
        }
        effects.erase(effects.begin() + long(i));
    }
}

bool AuraCaster::IsInside(const Effect& effect, const CTactUnit& target) const
{
    if (!m_owner)
        return false;
    const Vector3& to = target.GetTickWorldPosition();
    return IsInside(effect, target, m_owner->GetTickWorldPosition(), to);
}

bool AuraCaster::IsInside(const Effect& effect, const CTactUnit& target, const Vector3& from, const Vector3& to) const
{
    if (!m_owner)
        return false;
    const int area = effect.influencer.areaKind;
    if (area == AREA_CONSTANT) {
        // The distance between the bearer and the target, as Vector3::Distance works it out.
        const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
        return SReach(effect.influencer.radius * 100.0f).IsCloser(dx * dx + dy * dy + dz * dz);
    }
    if (area != AREA_VISIBILITY && area != AREA_ALL && area != AREA_VIS_ENEMY && area != AREA_VIS_FRIEND)
        return false;
    bool seen = false;
    for (int mode = 0; mode < VISION_MODES && !seen; ++mode)
        seen = target.visibility.IsSeenByUnit(m_owner->id, mode);
    if (!seen)
        return false;
    if (area == AREA_VIS_ENEMY)
        return m_owner->IsHostileToUnit(target);
    if (area == AREA_VIS_FRIEND)
        return m_owner->HasRelation0ToUnit(target);
    return true;
}

void AuraCaster::UpdateTarget(CTactUnit& target)
{
    if (CUnitMng* units = m_owner ? m_owner->GetUnitMng() : nullptr) {
        const int32_t tick = units->GetGameTick();
        UpdateTarget(target, m_owner->GetTickWorldPosition(tick), tick);
    } else if (m_owner) {
        UpdateTarget(target, m_owner->GetTickWorldPosition(0), 0);
    }
}

void AuraCaster::UpdateTarget(CTactUnit& target, const Vector3& from, int32_t tick)
{
    const Vector3& to = target.GetTickWorldPosition(tick);
    for (const Effect& e : effects) {
        if (IsInside(e, target, from, to))
            ApplyIfAbsent(target, e.influencer, e.id);
        else
            RemoveEffect(target, e.influencer, e.id);
    }
}

int AuraCaster::KeyFor(int effect, int entryKey) const
{
    return IsHeldPerCaster(effect) && m_owner ? m_owner->id : entryKey;
}

bool AuraCaster::RefusesSelf(int effect, const CTactUnit& target) const
{
    return &target == m_owner && (effect == 26 || effect == 31 || effect == 32);
}

void AuraCaster::ApplyIfAbsent(CTactUnit& target, const Influencer& templ, int key)
{
    const int effect = templ.effect;
    if (!CAuraManager::HasEffectMember(effect) || RefusesSelf(effect, target))
        return;
    const int held = KeyFor(effect, key);
    if (target.auraManager.HasEffect(effect, held))
        return;
    SAuraEffect values;
    values.strength = templ.strength;
    values.skill = templ.attributeKind;
    values.detection = templ.detectionKind;
    values.casterId = m_owner ? m_owner->id : -1;
    target.auraManager.ApplyEffect(effect, held, values);
}

void AuraCaster::RemoveEffect(CTactUnit& target, const Influencer& templ, int key)
{
    if (CAuraManager::HasEffectMember(templ.effect))
        target.auraManager.RemoveEffect(templ.effect, KeyFor(templ.effect, key));
}

void AuraCaster::ApplyDirect(CTactUnit& target, const CItemWeapon& weapon)
{
    const int effect = weapon.GetEffect(false);
    if (!CAuraManager::HasEffectMember(effect) || RefusesSelf(effect, target))
        return;
    const int key = IsHeldPerCaster(effect) && m_owner ? m_owner->id : target.auraManager.FirstFreeKey(effect);
    SAuraEffect values;
    values.strength = weapon.GetStrength(false);
    values.skill = weapon.GetAttributeKind();
    values.detection = weapon.GetDetectionKind();
    values.casterId = m_owner ? m_owner->id : -1;
    if (target.auraManager.ApplyEffect(effect, key, values))
        m_direct.push_back({target.id, effect, key});
}
