// The unit AI's findings and choices: which weapon to consider, which enemy each weapon serves best,
// how much the unit should close in, whom to heal with what, where to fire from and where to
// withdraw to; and the one place that asks what an item use would bring.

#include "game/units/ai/CUnitAI.h"

#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/core/TactUtils.h"
#include "game/units/ai/UnitAIScores.h"
#include "game/units/combat/ActionPrediction.h"
#include "game/units/combat/ItemModes.h"
#include "game/units/manager/CSquadMng.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/manager/SquadAI.h"
#include "game/units/unit/CTactUnit.h"

#include <algorithm>
#include <cmath>

namespace {

// Caps the list that ChooseConsideredWeapon draws from. Offers come from the right hand first and
// then from the backpack by slot, so once 128 are stored it is the later backpack modes that drop
// out.
constexpr int MAX_WEAPON_CANDIDATES = 128;
// DecideHealing predicts each candidate against each patient, so this bounds the work: 10
// candidates and 8 patients already mean 80 predictions.
constexpr int MAX_HEAL_CANDIDATES = 10;
// How near a target must stand for a close-combat blow (the unit manager walks up beyond it).
constexpr float MELEE_REACH = 180.0f;
// The mode kind of placing an item, and the effect area "Cone".
constexpr int MODE_KIND_PLACE = 4;
constexpr int AREA_CONE = 2;

// A negative mode stands for the mode the item is currently set to. The result is null for an item
// without modes, so callers test it before use.
const CItemModeEntry* ModeOf(const CItem& item, int mode)
{
    if (!item.HasModes())
        return nullptr;
    return mode < 0 ? item.GetModes().GetCurrentMode() : item.GetModes().GetMode(mode);
}

// Reads the effect from the weapon data of the chosen mode. Placing modes and cones are turned
// down before the effect is looked at, so they fail even when their effect is in the list.
bool HasEffect(const CItem& item, int mode, std::initializer_list<int> effects)
{
    const CItemModeEntry* entry = ModeOf(item, mode);
    const CItemWeapon* w = entry ? entry->GetWeapon() : nullptr;
    if (!w || entry->GetKind() == MODE_KIND_PLACE || w->GetAreaKind(false) == AREA_CONE)
        return false;
    const int effect = w->GetEffect(false);
    return std::find(effects.begin(), effects.end(), effect) != effects.end();
}

// The -1 for an item without modes fits the rest of the code: ModeOf reads a negative index as the
// current mode, and GetItemByDesc skips its mode check for it.
int CurrentModeIndex(const CItem& item)
{
    return item.HasModes() ? item.GetModes().currentMode : -1;
}

}   // namespace

// --- items ----------------------------------------------------------------------------------------

CItem* CUnitAI::GetItemByDesc(const SWeaponDesc& desc) const
{
    // A descriptor names a slot and a mode rather than holding a pointer, so the item is looked up
    // afresh on each call. The result can be null if the slot has emptied since the descriptor was
    // made.
    if (!m_unit || !m_unit->currentData || !m_unit->currentData->inventory || !desc.IsSet())
        return nullptr;
    CItem* item = m_unit->currentData->inventory->GetSlotItem(desc.locIndex, desc.locKind);
    // Rejects a descriptor whose mode the item in that slot does not have. With two modes, indices
    // 0 and 1 pass, 2 gives null, and -1 passes unchecked.
    if (item && desc.modeIndex >= 0 && (!item->HasModes() || desc.modeIndex >= item->GetModes().GetCount()))
        return nullptr;
    return item;
}

// Two things make a mode close combat: the mode entry carries a melee part, or its weapon data is
// of class 1. An item without a usable mode counts as not melee.
bool CUnitAI::IsMeleeMode(const CItem& item, int mode)
{
    const CItemModeEntry* entry = ModeOf(item, mode);
    if (!entry)
        return false;
    const CItemWeapon* w = entry->GetWeapon();
    return entry->HasMelee() || (w && w->GetWeaponClass() == 1);
}

// The melee test comes first, so a firearm set to a melee mode gets 90, half of MELEE_REACH, and
// not its shooting range. For ranged items the result stays at least one below the range: accuracy
// 400 with range 350 gives 349, accuracy 200 gives 200. A throw range of 600 gives 300.
float CUnitAI::GetIdealRange(const CItem& item, int mode)
{
    if (IsMeleeMode(item, mode))
        return 90.0f;
    if (item.IsRanged()) {
        const float range = item.GetRanged().GetRangePercent(false);
        return std::min(item.GetRanged().GetAccuracyPercent(false), range - 1.0f);
    }
    if (item.IsThrown())
        return item.GetThrown().GetThrowRangePercent() * 0.5f;
    return 500.0f;
}

namespace {

// The readiness of the mode's ammunition: 0 ready, 1 empty but reloadable from the inventory, 2 not.
int AmmunitionTest(const CTactUnit& unit, const CItem& item, int mode)
{
    const int readiness = GetFireReadiness(item, mode);
    if (readiness == 0)
        return 0;
    if (readiness != 1)
        return 2;
    // An empty weapon only keeps its 1 if matching ammunition is found in the unit's own
    // inventory; without an inventory, or for something that is no firearm, the answer is 2.
    CInventory* inventory = unit.currentData ? unit.currentData->inventory : nullptr;
    const CItemModeEntry* entry = ModeOf(item, mode);
    // A mode can bring its own item. The ammunition must then fit that item and not the one that
    // carries it.
    const CItem* source = entry && entry->item ? entry->item : &item;
    int kind = 39;
    return inventory && source->IsFirearm() && CTactUnit::FindAmmunition(*source, *inventory, kind) ? 1 : 2;
}

}   // namespace

// An empty weapon still counts as ready when the unit carries ammunition for it; Predict later
// reports the reload through needsReload. The effects listed here and in IsHealReady do not
// overlap, so no mode passes as both attack and healing.
bool CUnitAI::IsWeaponReady(const CItem& item, int mode) const
{
    return m_unit && HasEffect(item, mode, {1, 2, 7, 8, 9, 11, 19}) && AmmunitionTest(*m_unit, item, mode) != 2;
}

bool CUnitAI::IsHealReady(const CItem& item, int mode) const
{
    return m_unit && HasEffect(item, mode, {4, 5, 6, 12, 14, 25}) && AmmunitionTest(*m_unit, item, mode) != 2;
}

// Stops at the first mode with the wanted effect, searching right hand, backpack and belt in that
// order. On failure out is left untouched. HealCandidates, by contrast, does not look at the belt.
bool CUnitAI::FindHealItem(int effect, SWeaponDesc& out) const
{
    CInventory* inventory = m_unit && m_unit->currentData ? m_unit->currentData->inventory : nullptr;
    if (!inventory)
        return false;
    for (int kind : {SLOT_RIGHT_HAND, SLOT_BACKPACK, SLOT_BELT}) {
        const int count = inventory->CountItemsInSlot(kind);
        for (int i = 0; i < count; ++i) {
            const CItem* item = inventory->GetSlotItem(i, kind);
            // An empty firearm is skipped outright here, even if ammunition is carried, whereas
            // IsHealReady accepts one that can be reloaded.
            if (!item || !item->HasModes() || (item->IsFirearm() && item->GetFirearm().GetRounds() <= 0))
                continue;
            for (int m = 0; m < item->GetModes().GetCount(); ++m) {
                const CItemModeEntry* entry = item->GetModes().GetMode(m);
                const CItemWeapon* w = entry ? entry->GetWeapon() : nullptr;
                if (w && w->GetEffect(false) == effect) {
                    out = SWeaponDesc{kind, i, m, 0};
                    return true;
                }
            }
        }
    }
    return false;
}

// Needs a living patient with a character behind it and some temporary damage left, and a healer
// whose own AI finds an item with effect 4. A patient without a strategic unit or character gives
// false.
bool CUnitAI::CanStillHeal(const CTactUnit& healer, const CTactUnit& patient)
{
    const CStratUnit* soldier = patient.GetStratUnit();
    const CCharacter* c = soldier ? soldier->GetCharacter() : nullptr;
    if (!c || c->health.GetDamage(CUnitHealth::TEMPORARY) <= 0 || !patient.IsAlive())
        return false;
    SWeaponDesc found;
    return healer.AI && healer.AI->FindHealItem(4, found);
}

// The cost falls as speed rises: speed 4 gives 3, speed 12 gives 1. A speed of zero, or no unit to
// ask about, gives the flat 12 and avoids dividing by zero.
float CUnitAI::MovementCost() const
{
    CUnitMng* units = Units();
    const float speed = units && m_unit ? units->GetSpeed(m_unit->id) : 0.0f;
    return speed > 0.0f ? 12.0f / speed : 12.0f;
}

// --- the prediction -------------------------------------------------------------------------------

CUnitAI::SPrediction CUnitAI::Predict(const SWeaponDesc& desc, const SFieldId& from, CTactUnit& target,
                                      bool heal) const
{
    // Turns a descriptor into an action query, has PredictAction judge it and condenses the
    // outcome. Callers must check code before reading the totals, because these are filled in only
    // for codes 0 and 1.
    SPrediction p;
    CUnitMng* units = Units();
    CPlatformMng* map = units ? units->GetPlatforms() : nullptr;
    CItem* item = GetItemByDesc(desc);
    // Code 8 marks a case that could not even be asked about. Callers accept only 0 and 1, so they
    // drop it like a failed prediction.
    if (!item || !m_unit || !map || !map->IsValidField(from)) {
        p.code = 8;
        return p;
    }
    p.distance = map->GetFieldPosition(from).Distance(target.GetWorldPosition());
    // A heal is weighed as if the healer stood beside the patient, snap-aimed; an attack from the
    // field with the described aim.
    SActionQuery query;
    query.actor = m_unit;
    query.actorField = &from;
    query.targetUnit = &target;
    query.pellets = 1;
    query.bodyPart = 4;
    query.aimMode = heal ? 1 : desc.aimMode;
    query.modeIndex = desc.modeIndex;
    SActionPrediction prediction;
    PredictAction(*item, query, prediction);
    p.code = int(prediction.code);
    p.needsReload = prediction.needsReload;
    p.timeCost = float(prediction.timeCost);
    if (p.code != 0 && p.code != 1)
        return p;
    // Scoring writes the totals into the prediction from the view of this unit's side, so it has
    // to run before they are copied out.
    ScoreOutcomes(m_unit->GetSide(), prediction);
    p.friendlyTotal = prediction.friendlyTotal;
    p.hostileTotal = prediction.hostileTotal;
    return p;
}

// --- scores ---------------------------------------------------------------------------------------

std::vector<CTactUnit*> CUnitAI::KnownEnemies() const
{
    // Sightings belong to the squad's brain and not to the unit, so a unit may weigh an enemy that
    // it does not see itself. Without a brain the list is empty.
    const SquadAI* brain = GetSquadAI();
    return brain ? brain->EnemiesSeen() : std::vector<CTactUnit*>();
}

// This is where the unit's plan ends, not where it stands now, because new orders follow on from
// the queued ones. Without a unit the field is a default one, so callers test it with
// IsValidField.
SFieldId CUnitAI::HeadingField() const
{
    return m_unit ? m_unit->GetLastPlannedField() : SFieldId();
}

// Collects the standable fields the unit can get to within the given ticks, counted from the end
// of its plan. When costs is passed it runs parallel to out, one entry for each field. Both are
// cleared first, so a failed search leaves them empty.
bool CUnitAI::ReachableFields(uint32_t ticks, std::vector<SFieldId>& out, std::vector<uint32_t>* costs) const
{
    out.clear();
    if (costs)
        costs->clear();
    CUnitMng* units = Units();
    CPathMng* paths = units ? units->GetPaths() : nullptr;
    if (!paths || !m_unit || !m_unit->IsPlaced())
        return false;
    const CAtomicPlan* last = m_unit->GetLastEntry();
    // An open-ended last entry (an idle) ends when the unit is next told something: from now.
    int32_t start = last ? last->GetEnd() : units->GetGameTick();
    // Taking the later of the two times matters when the idle has not begun yet: at tick 500 with
    // an idle starting at 700, the search starts at 700.
    if (start >= int32_t(PATH_INFINITE))
        start = std::max(units->GetGameTick(), last->timeStart);
    SPathRequest request;
    request.noTarget = 1;
    request.radius = 350.0f;
    // The limit is a clock time and not a duration, because the search starts counting at start:
    // start 620 with 90 ticks gives 710.
    request.maxCost = uint32_t(AddTicks(start, int32_t(ticks)));
    std::vector<SPathStep> steps;
    if (!paths->FindPath(m_unit->GetLastPlannedField(), request, uint32_t(start), steps, m_unit->id, 2))
        return false;
    // The fields and their arrival times are read back from the path manager's latest search, so
    // no other search may run between FindPath and these reads.
    out = paths->GetStandableFields();
    if (costs)
        for (const SFieldId& f : out) {
            const uint32_t arrival = paths->GetArrivalCost(f);
            // Arrival times are on the game clock, so start is taken off: arrival 665 with start
            // 620 costs 45. An arrival before start would wrap around as an unsigned number; it
            // and an infinite one count as 150 instead, which also keeps costs in step with out.
            costs->push_back(arrival >= uint32_t(start) && arrival != PATH_INFINITE ? arrival - uint32_t(start) : 150u);
        }
    return true;
}

float CUnitAI::ScoreAttackFrom(const SWeaponDesc& desc, const SFieldId& from, CTactUnit& target, int inHand,
                               float pathTime, bool& usable) const
{
    // Callers must test usable and not the score, since an option that cannot be carried out also
    // returns 0.
    usable = false;
    // When a recording list is set, the attack is noted before it is predicted, so options that
    // are then rejected appear in it too.
    if (s_weighed && m_unit)
        s_weighed->push_back(SWeighedAttack{m_unit->id, desc, from, target.id});
    const SPrediction p = Predict(desc, from, target, false);
    if (p.code != 0 && p.code != 1)
        return 0.0f;
    // The manager and map need no null check here: without them Predict returns code 8 and the
    // function has already left.
    CUnitMng* units = Units();
    CPlatformMng* map = units->GetPlatforms();
    const Vector3 firing = map->GetFieldPosition(from);
    unitai::SAttackOption option;
    option.friendlyTotal = p.friendlyTotal;
    option.hostileTotal = p.hostileTotal;
    option.timeCost = p.timeCost;
    option.pathTime = pathTime;
    option.inHand = inHand != 0;
    option.needsReload = p.needsReload;
    // Distance is measured to where the target's own plan ends, so a moving enemy is judged by its
    // destination. If that field is not valid, the distance to its present position is used.
    const SFieldId targetHeading = target.GetLastPlannedField();
    option.targetDistance =
        map->IsValidField(targetHeading) ? firing.Distance(map->GetFieldPosition(targetHeading)) : p.distance;
    option.beyondMelee = option.targetDistance > MELEE_REACH;
    option.movementCost = MovementCost();
    const SFieldId heading = HeadingField();
    option.headingDistance = map->IsValidField(heading) ? firing.Distance(map->GetFieldPosition(heading)) : 0.0f;
    // Each weighing gets a fresh random draw, so scoring the same option twice need not give the
    // same result.
    option.draw = Random(51);
    const unitai::SScore s = unitai::ScoreAttack(option);
    usable = s.usable;
    return s.score;
}

// --- weapons and decisions ------------------------------------------------------------------------

void CUnitAI::ChooseConsideredWeapon()
{
    // Refreshes both descriptors: the current one from the right hand's active mode, left cleared
    // if that is not ready, and the considered one from the other ready modes in hand or backpack.
    CItem* right = m_unit ? m_unit->GetHandItem(2, 0, false) : nullptr;
    curWeaponDesc.Clear();
    if (right && IsWeaponReady(*right, -1))
        curWeaponDesc = SWeaponDesc{SLOT_RIGHT_HAND, 0, CurrentModeIndex(*right), m_unit->planingAimMode};
    std::vector<SWeaponDesc> candidates;
    auto offer = [&](const CItem& item, int kind, int index) {
        for (int m = 0; m < item.GetModes().GetCount(); ++m) {
            if (!IsWeaponReady(item, m))
                continue;
            // Ranged items are offered once for each of two aim modes, others once. A hand weapon
            // with two ready ranged modes makes four descriptors, or three if one of them equals
            // the current one, which is left out so that the two weapons differ.
            for (int aim = 0; aim <= (item.IsRanged() ? 1 : 0); ++aim) {
                const SWeaponDesc d{kind, index, m, aim};
                if (d == curWeaponDesc || int(candidates.size()) >= MAX_WEAPON_CANDIDATES)
                    continue;
                candidates.push_back(d);
            }
        }
    };
    if (right && right->HasModes())
        offer(*right, SLOT_RIGHT_HAND, 0);
    if (CInventory* inventory = m_unit && m_unit->currentData ? m_unit->currentData->inventory : nullptr) {
        const int count = inventory->CountItemsInSlot(SLOT_BACKPACK);
        for (int i = 0; i < count; ++i)
            if (const CItem* item = inventory->GetSlotItem(i, SLOT_BACKPACK); item && item->HasModes())
                offer(*item, SLOT_BACKPACK, i);
    }
    consideredWeaponDesc.Clear();
    // Only one candidate is drawn, so each enemy is weighed with at most two weapons; the others
    // get their chance when the decision is made again.
    if (!candidates.empty())
        consideredWeaponDesc = candidates[size_t(Random(int(candidates.size())))];
}

bool CUnitAI::InInfluenceArea(const SFieldId& field) const
{
    CUnitMng* units = Units();
    CTactGame* game = units ? units->GetGame() : nullptr;
    return game && m_unit && game->GetInfluenceAreaSolver().IsInAnyArea(field, m_unit->defaultShapeId);
}

// Without an item, or without a target for a weapon that is not melee, the need is a plain 1. A
// melee weapon is still worked out without a target, using the distance its caller passes, which
// in DecideCombat is then still 0.
float CUnitAI::AdvanceNeedOf(const SWeaponDesc& desc, CTactUnit* best, float distance) const
{
    CItem* item = GetItemByDesc(desc);
    if (!item)
        return 1.0f;
    const bool melee = IsMeleeMode(*item, desc.modeIndex);
    if (!best && !melee)
        return 1.0f;
    return unitai::AdvanceNeed(distance, GetIdealRange(*item, desc.modeIndex), melee);
}

void CUnitAI::DecideCombat()
{
    const std::vector<CTactUnit*> enemies = KnownEnemies();
    bestEnemyForCurWeapon = bestEnemyForConsideredWeapon = nullptr;
    if (enemies.empty() || !m_unit) {
        combatAvailable = false;
        weaponChangeRecommended = false;
        advanceNeed = 0.0f;
        myNearestEnemy = nullptr;
        return;
    }
    // Must come before the two lookups below, since it rewrites the descriptors they resolve.
    ChooseConsideredWeapon();
    CItem* current = GetItemByDesc(curWeaponDesc);
    CItem* considered = GetItemByDesc(consideredWeaponDesc);
    if (!current && !considered) {
        combatAvailable = false;
        return;
    }
    combatAvailable = true;
    CUnitMng* units = Units();
    CPlatformMng* map = units->GetPlatforms();
    // Attacks are weighed from the field where the unit's plan ends, then from the field it stands
    // on if that one is not valid.
    SFieldId from = HeadingField();
    if (!map->IsValidField(from))
        from = m_unit->currentData->field;
    const Vector3 here = map->IsValidField(from) ? map->GetFieldPosition(from) : m_unit->GetWorldPosition();
    myNearestEnemy = nullptr;
    float nearest = 0.0f;
    int bestCur = 0, bestCon = 0;
    float curDistance = 0.0f, conDistance = 0.0f;
    for (CTactUnit* enemy : enemies) {
        const float d = here.Distance(enemy->GetWorldPosition());
        if (!myNearestEnemy || d < nearest) {
            myNearestEnemy = enemy;
            nearest = d;
        }
        auto consider = [&](const SWeaponDesc& desc, int inHand, CTactUnit*& best, int& bestScore, float& bestD) {
            bool usable = false;
            float s = ScoreAttackFrom(desc, from, *enemy, inHand, 0.0f, usable);
            if (!usable)
                return;
            // Ten units of distance cost one point, and a health state other than 0 costs 50, as
            // much as 500 units. With equal attack scores, an enemy in state 0 at 700 loses 70 and
            // is preferred to one in another state at 300, which loses 80.
            s -= 0.1f * d;
            if (enemy->GetHealthState() != 0)
                s -= 50.0f;
            // Clamping keeps the conversion to int within range. Fractions are dropped, so 40.9
            // and 40.2 tie at 40, and on a tie the enemy met first stays.
            const int truncated = int(std::clamp(s, -2.0e9f, 2.0e9f));
            if (!best || truncated > bestScore) {
                best = enemy;
                bestScore = truncated;
                bestD = d;
            }
        };
        if (current)
            consider(curWeaponDesc, 1, bestEnemyForCurWeapon, bestCur, curDistance);
        if (considered)
            consider(consideredWeaponDesc, consideredWeaponDesc.locKind == SLOT_RIGHT_HAND ? 1 : 0,
                     bestEnemyForConsideredWeapon, bestCon, conDistance);
    }
    // The considered weapon must score strictly higher than the current one: at 40 against 40 the
    // unit keeps what it holds. If only the considered weapon found a target, it is recommended
    // whatever its score.
    weaponChangeRecommended =
        bestEnemyForConsideredWeapon && (!bestEnemyForCurWeapon || bestCur < bestCon);
    unitai::SWeaponNeed cur, con;
    if (current) {
        cur.present = true;
        cur.melee = IsMeleeMode(*current, curWeaponDesc.modeIndex);
        cur.need = AdvanceNeedOf(curWeaponDesc, bestEnemyForCurWeapon, curDistance);
    }
    if (considered) {
        con.present = true;
        con.melee = IsMeleeMode(*considered, consideredWeaponDesc.modeIndex);
        con.need = AdvanceNeedOf(consideredWeaponDesc, bestEnemyForConsideredWeapon, conDistance);
    }
    float need = unitai::CombineAdvanceNeed(cur, con, weaponChangeRecommended);
    need = unitai::AdjustAdvanceNeed(need, squadTask.type, squadTask.state.finished,
                                     squadTask.state.failurePoints < squadTask.state.maxFailurePoints);
    // Applied last, so it overrides the squad task's adjustment: inside an influence area a need
    // of 0.2 becomes 1, while a negative need stays as it is.
    if (need >= 0.0f && InInfluenceArea(m_unit->currentData->field))
        need = 1.0f;
    advanceNeed = need;
}

// The hand item is offered in its current mode only, the backpack items in each ready mode until
// the cap is reached. The hand comes first, so it wins equal scores in DecideHealing.
std::vector<SWeaponDesc> CUnitAI::HealCandidates() const
{
    std::vector<SWeaponDesc> candidates;
    if (!m_unit)
        return candidates;
    if (CItem* right = m_unit->GetHandItem(2, 0, false); right && IsHealReady(*right, -1))
        candidates.push_back(SWeaponDesc{SLOT_RIGHT_HAND, 0, CurrentModeIndex(*right), 0});
    if (CInventory* inventory = m_unit->currentData ? m_unit->currentData->inventory : nullptr) {
        const int count = inventory->CountItemsInSlot(SLOT_BACKPACK);
        for (int i = 0; i < count && int(candidates.size()) < MAX_HEAL_CANDIDATES; ++i) {
            const CItem* item = inventory->GetSlotItem(i, SLOT_BACKPACK);
            if (!item || !item->HasModes())
                continue;
            for (int m = 0; m < item->GetModes().GetCount() && int(candidates.size()) < MAX_HEAL_CANDIDATES; ++m)
                if (IsHealReady(*item, m))
                    candidates.push_back(SWeaponDesc{SLOT_BACKPACK, i, m, 0});
        }
    }
    return candidates;
}

void CUnitAI::DecideHealing()
{
    healingAvailable = false;
    myBestHealTarget = nullptr;
    bestHealingItemDesc.Clear();
    CTactSquad* squad = GetSquad();
    if (!m_unit || !squad)
        return;
    const std::vector<SWeaponDesc> candidates = HealCandidates();
    if (candidates.empty())
        return;
    std::vector<CTactUnit*> patients;
    for (int i = 0; i < squad->GetUnitCount(); ++i)
        if (CTactUnit* mate = squad->GetUnit(i); mate && mate->IsPlaced() && mate->IsAlive())
            patients.push_back(mate);
    const SquadAI* brain = squad->AI.get();
    // Allies from outside the squad join only once the clock has passed NOTICE_TICKS, and only if
    // they are placed, alive and not hostile to this unit.
    if (brain && Now() > SquadAI::NOTICE_TICKS)
        for (CTactUnit* ally : brain->AlliesSeen())
            if (ally->IsPlaced() && ally->IsAlive() && !m_unit->IsHostileToUnit(*ally))
                patients.push_back(ally);
    float best = 0.0f;
    for (CTactUnit* patient : patients) {
        const float distance = m_unit->GetWorldPosition().Distance(patient->GetWorldPosition());
        for (const SWeaponDesc& desc : candidates) {
            // The prediction is made from the patient's own field, so it leaves out the way there;
            // the real distance goes into ScoreHeal separately.
            const SPrediction p = Predict(desc, patient->currentData->field, *patient, true);
            if (p.code != 0 && p.code != 1)
                continue;
            const unitai::SScore s = unitai::ScoreHeal(p.friendlyTotal, p.hostileTotal, p.timeCost, distance);
            // The target pointer doubles as the sign that something was found, so the first usable
            // option is taken even with a score below zero.
            if (s.usable && (!myBestHealTarget || s.score > best)) {
                best = s.score;
                myBestHealTarget = patient;
                bestHealingItemDesc = desc;
            }
        }
    }
    healingAvailable = myBestHealTarget != nullptr;
}

// Type 5 looks for healing first and fights only if there is none; the other types do the reverse.
// Either way combatAvailable and healingAvailable are never both true afterwards, though both can
// be false.
void CUnitAI::UpdateDecisions()
{
    if (aiType == 5) {
        DecideHealing();
        if (!healingAvailable)
            DecideCombat();
        else
            combatAvailable = false;
    } else {
        DecideCombat();
        if (!combatAvailable) {
            DecideHealing();
        } else {
            healingAvailable = false;
            myBestHealTarget = nullptr;
        }
    }
}

// --- fighting and withdrawing ---------------------------------------------------------------------

void CUnitAI::Fight()
{
    // Works from the descriptors, best enemies and recommendation that DecideCombat left behind.
    // Melee modes are not considered here, and if neither weapon qualifies the unit's task stays
    // untouched.
    CItem* current = GetItemByDesc(curWeaponDesc);
    CItem* considered = GetItemByDesc(consideredWeaponDesc);
    const bool curOk = current && IsWeaponReady(*current, curWeaponDesc.modeIndex) &&
                       !IsMeleeMode(*current, curWeaponDesc.modeIndex);
    const bool conOk = considered && IsWeaponReady(*considered, consideredWeaponDesc.modeIndex) &&
                       !IsMeleeMode(*considered, consideredWeaponDesc.modeIndex);
    if (!curOk && !conOk)
        return;
    unitTask.fromSquad = true;
    std::vector<SFieldId> fields;
    std::vector<uint32_t> costs;
    const bool searched = ReachableFields(90, fields, &costs);
    CTactUnit* direct = weaponChangeRecommended ? (conOk ? bestEnemyForConsideredWeapon : nullptr)
                                                : (curOk ? bestEnemyForCurWeapon : nullptr);
    // With fewer than five fields the draw count below would round down to 0, so the unit attacks
    // from where it is or idles.
    if (!searched || fields.size() < 5) {
        if (direct)
            SetAttackOn(direct, WAIT_PLAN);
        else
            SetIdle(WAIT_ALWAYS, 0);
        return;
    }
    // One field in five is sampled, up to 20: 60 fields give 12 draws, 300 give 20. With two
    // weapons that is at most 40 attacks to weigh.
    const int draws = std::min(20, int(fields.size()) / 5);
    bool found = false, usedConsidered = false;
    float best = 0.0f;
    SFieldId winner;
    for (int k = 0; k < draws && !fields.empty(); ++k) {
        const size_t at = size_t(Random(int(fields.size())));
        const SFieldId field = fields[at];
        const float pathTime = float(costs[at]);
        // A drawn field is removed so that it cannot come up twice. Its cost must go with it, or
        // the later costs would belong to the wrong fields.
        fields.erase(fields.begin() + std::ptrdiff_t(at));
        costs.erase(costs.begin() + std::ptrdiff_t(at));
        const bool inArea = InInfluenceArea(field);
        for (int w = 0; w < 2; ++w) {
            const bool con = w == 0;
            if (con ? !conOk : !curOk)
                continue;
            CTactUnit* enemy = con ? bestEnemyForConsideredWeapon : bestEnemyForCurWeapon;
            if (!enemy)
                enemy = myNearestEnemy;
            if (!enemy)
                continue;
            const SWeaponDesc& desc = con ? consideredWeaponDesc : curWeaponDesc;
            bool usable = false;
            float s = ScoreAttackFrom(desc, field, *enemy, con ? (desc.locKind == SLOT_RIGHT_HAND ? 1 : 0) : 1,
                                      pathTime, usable);
            if (!usable)
                continue;
            // A heavy penalty rather than a ban: a score of 80 drops to -920, yet such a field can
            // still win if no better one was usable.
            if (inArea)
                s -= 1000.0f;
            if (!found || s > best) {
                found = true;
                best = s;
                winner = field;
                usedConsidered = con;
            }
        }
    }
    if (found) {
        SetMove(winner, 2, -1, WAIT_PLAN);
        // The winning field settles the weapon too, so this can overturn what DecideCombat
        // recommended from the old position.
        weaponChangeRecommended = usedConsidered;
        if (usedConsidered)
            weaponChanged = false;
    } else if (direct) {
        SetAttackOn(direct, WAIT_ALWAYS);
    } else if (myNearestEnemy) {
        SetMove(myNearestEnemy->currentData->field, 2, -1, WAIT_ALWAYS);
    } else {
        SetIdle(WAIT_ALWAYS, 0);
    }
}

void CUnitAI::Withdraw()
{
    std::vector<SFieldId> fields;
    CUnitMng* units = Units();
    CPlatformMng* map = units ? units->GetPlatforms() : nullptr;
    // Without a field to go to the unit idles on its own account, not the squad's: its next think
    // step looks again (once the mates hemming it in have moved) instead of leaving it idle for
    // good, and the squad's orders stay as they are.
    auto failed = [&] {
        ResetUnitTask();
        unitTask.waitType = WAIT_ALWAYS;
    };
    // The search reaches further than Fight's, 120 ticks against 90. Requiring five fields again
    // guarantees at least one draw.
    if (!map || !ReachableFields(120, fields, nullptr) || fields.size() < 5) {
        failed();
        return;
    }
    const std::vector<CTactUnit*> enemies = KnownEnemies();
    // Rates a field by its distances to where the known enemies stand now. The same measure serves
    // the drawn fields and the field the plan ends on, which makes the final comparison valid.
    auto farness = [&](const SFieldId& field) {
        const Vector3 p = map->GetFieldPosition(field);
        std::vector<float> distances;
        for (CTactUnit* enemy : enemies)
            distances.push_back(p.Distance(enemy->GetWorldPosition()));
        return unitai::WithdrawScore(distances);
    };
    const int draws = std::min(20, int(fields.size()) / 5);
    bool found = false;
    float best = 0.0f;
    SFieldId winner;
    for (int k = 0; k < draws && !fields.empty(); ++k) {
        const size_t at = size_t(Random(int(fields.size())));
        const SFieldId field = fields[at];
        fields.erase(fields.begin() + std::ptrdiff_t(at));
        const float score = farness(field);
        // The first field drawn is taken whatever its score, so the starting value of best plays
        // no part.
        if (!found || score > best) {
            found = true;
            best = score;
            winner = field;
        }
    }
    // A withdrawal falls back, never closes in: the best field drawn counts only when it lies
    // farther from the known enemies than the field the unit's plan ends on. Without one (a unit
    // already as far as its draws reach, or no enemy known) it stays where it is and looks again.
    if (found && best > farness(HeadingField()))
        SetMove(winner, 2, -1, WAIT_PLAN);
    else
        failed();
}
