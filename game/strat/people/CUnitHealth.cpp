/*
 * Keeps the maximum, three damage layers and the current hit points in one vector, from which
 * Recompute derives the current hit points and the state. Methods that change the maximum or a
 * damage layer write the vector and then call Recompute, which also marks the tooltip as out of
 * date so that GetTooltip rebuilds it. Recompute is more than a calculation: it may turn temporary
 * damage into permanent damage or clear layers on death. Several const queries cannot repair a
 * vector of the wrong length and return a fallback instead.
 */
#include "game/strat/people/CUnitHealth.h"

#include "game/strat/people/CCharacter.h"
#include "game/strat/people/UnitTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

int Saturate(int64_t n)
{
    return int(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

// The whole part of a float amount, kept within int range.
int WholePart(float x)
{
    // Rounds down, also below zero: -0.25 gives -1, and AddFractionalDamage then keeps a remainder
    // of 0.75.
    const double whole = std::floor(double(x));
    // Only a value that is not a number differs from itself. It has to be caught before the cast
    // to an integer.
    if (!(whole == whole))
        return 0;
    return Saturate(int64_t(std::clamp(whole, double(INT32_MIN), double(INT32_MAX))));
}

constexpr int INVULNERABLE_HIT_POINTS = 10000000;

}   // namespace

CUnitHealth::CUnitHealth() : healthVec(5, 0)
{
    healthVec[MAXIMUM] = 1000;
    Recompute();
    cachedInfoValid = false;
}

void CUnitHealth::EnsureLayers()
{
    if (healthVec.size() != 5)
        healthVec.resize(5, 0);
}

// Subtracts permanent, temporary and stun damage in that order, and the first layer that uses up
// the rest decides the state. With maximum 100 and layers 20, 30 and 60 the rest goes 80, 50, -10,
// so the unit is stunned with 0 current hit points.
void CUnitHealth::Recompute()
{
    EnsureLayers();
    std::vector<int>& v = healthVec;
    state = STATE_CONSCIOUS;
    cachedInfoValid = false;

    int64_t r = int64_t(v[MAXIMUM]) - v[PERMANENT];
    if (r <= 0) {
        state = STATE_DEAD;
        // Permanent damage is cut to the maximum, so damage beyond death is not remembered.
        v[PERMANENT] = v[MAXIMUM];
        v[TEMPORARY] = 0;
        v[STUN] = 0;
        v[CURRENT] = 0;
        return;
    }
    r -= v[TEMPORARY];
    if (r <= 0) {
        // Temporary damage beyond the maximum turns into permanent damage, taken from the
        // temporary layer twice over.
        state = STATE_UNCONSCIOUS;
        // With maximum 100, permanent 20 and temporary 100 the excess is 20, giving permanent 40
        // and temporary 60. The two then add up to exactly the maximum, so another Recompute
        // changes nothing. Death comes once temporary damage reaches twice what permanent damage
        // has left of the maximum.
        const int64_t excess = -r;
        if (excess + v[PERMANENT] >= v[MAXIMUM]) {
            state = STATE_DEAD;
            v[PERMANENT] = v[MAXIMUM];
            v[TEMPORARY] = 0;
            v[CURRENT] = 0;
        } else {
            v[PERMANENT] = Saturate(v[PERMANENT] + excess);
            v[TEMPORARY] = Saturate(v[TEMPORARY] - 2 * excess);
            v[CURRENT] = 0;
        }
        return;
    }
    r -= v[STUN];
    if (r <= 0) {
        state = STATE_STUNNED;
        v[CURRENT] = 0;
    } else {
        v[CURRENT] = Saturate(r);
    }
}

void CUnitHealth::AddDamage(int permanent, int temporary, int stun)
{
    EnsureLayers();
    healthVec[PERMANENT] = Saturate(int64_t(healthVec[PERMANENT]) + permanent);
    healthVec[TEMPORARY] = Saturate(int64_t(healthVec[TEMPORARY]) + temporary);
    healthVec[STUN] = Saturate(int64_t(healthVec[STUN]) + stun);
    Recompute();
}

void CUnitHealth::AddFractionalDamage(float permanent, float temporary, float stun)
{
    cachedHitPerm += permanent;
    cachedHitTemp += temporary;
    cachedHitStun += stun;
    // Three hits of 0.4 add up to about 1.2: the first two add nothing to the layer, the third
    // adds one point and leaves about 0.2 waiting.
    const int wholePerm = WholePart(cachedHitPerm);
    const int wholeTemp = WholePart(cachedHitTemp);
    const int wholeStun = WholePart(cachedHitStun);
    cachedHitPerm -= float(wholePerm);
    cachedHitTemp -= float(wholeTemp);
    cachedHitStun -= float(wholeStun);
    AddDamage(wholePerm, wholeTemp, wholeStun);
}

// The damage stays, so a lower maximum can kill: maximum 50 with permanent damage 60 gives the
// dead state.
void CUnitHealth::SetMaxHitPoints(int n)
{
    EnsureLayers();
    healthVec[MAXIMUM] = std::max(n, 1);
    Recompute();
}

void CUnitHealth::Kill()
{
    EnsureLayers();
    healthVec[PERMANENT] = healthVec[MAXIMUM];
    Recompute();
}

// Returns the part of a layer that still fits under the maximum after the layers before it. With
// maximum 100 and layers 20, 30 and 60, stun gives 50 instead of 60, and the current layer gives 0
// because no room is left.
int CUnitHealth::GetDamageLayer(int i) const
{
    if (i < 1 || i > 4 || healthVec.size() != 5)
        return 0;
    int64_t before = 0;
    for (int k = 1; k < i; ++k)
        before += healthVec[size_t(k)];
    const int64_t room = int64_t(healthVec[MAXIMUM]) - before;
    if (room < 0)
        return 0;
    return int(std::min<int64_t>(room, healthVec[size_t(i)]));
}

int CUnitHealth::GetDamage(int kind) const
{
    if (kind < 1 || kind > 3 || healthVec.size() != 5)
        return 0;
    return healthVec[size_t(kind)];
}

bool CUnitHealth::HealDamage(int kind)
{
    if (kind < 1 || kind > 3)
        return false;
    EnsureLayers();
    healthVec[size_t(kind)] = 0;
    Recompute();
    return true;
}

// Returns whether the layer held the full amount. Taking 50 from a layer of 30 empties it and
// returns false. An unknown kind changes nothing and returns true.
bool CUnitHealth::ReduceDamage(int kind, int amount)
{
    if (kind < 1 || kind > 3)
        return true;
    EnsureLayers();
    int& layer = healthVec[size_t(kind)];
    const bool enough = layer >= amount;
    layer = enough ? Saturate(int64_t(layer) - amount) : 0;
    Recompute();
    return enough;
}

void CUnitHealth::HealAll()
{
    EnsureLayers();
    healthVec[PERMANENT] = healthVec[TEMPORARY] = healthVec[STUN] = 0;
    Recompute();
}

void CUnitHealth::MakeInvulnerable()
{
    EnsureLayers();
    // The former maximum is overwritten, so going back needs SetMaxHitPoints with a value the
    // caller has kept.
    healthVec[MAXIMUM] = INVULNERABLE_HIT_POINTS;
    HealAll();
}

void CUnitHealth::Heal(int hours, float factor)
{
    EnsureLayers();
    const int maximum = healthVec[MAXIMUM];
    // Without permanent damage there is nothing to heal here, and the hours are not added to the
    // owner's statistics either.
    if (maximum < 0 || std::min(maximum, healthVec[PERMANENT]) == 0 || maximum == 0)
        return;
    if (owner)
        owner->stats.AddHealingHours(hours);
    // The constants are single-precision values multiplied in double, in this order: one hour
    // at factor 1 with maximum 1000 heals 7 points, not 8.
    double healed = double(hours);
    healed *= double(0.8f);
    healed *= double(0.01f);
    healed *= double(maximum);
    healed *= factor > 0.0f ? double(factor) : 1.0;
    // The bounds are checked before the cast, which otherwise drops the fraction.
    const int64_t whole = healed >= double(INT32_MAX) ? INT32_MAX
                          : healed <= double(INT32_MIN) ? INT32_MIN
                                                        : int64_t(healed);
    int& permanent = healthVec[PERMANENT];
    permanent = permanent < whole ? 0 : Saturate(permanent - whole);
    Recompute();
}

int CUnitHealth::GetHoursToHeal(float factor) const
{
    if (healthVec.size() != 5)
        return 0;
    const int maximum = healthVec[MAXIMUM];
    if (maximum < 0 || std::min(maximum, healthVec[PERMANENT]) == 0 || maximum == 0)
        return 0;
    // The share of permanent damage in percent, times 1.25 because one hour heals 0.8 percent.
    // Damage of 200 out of 1000 takes 20 * 1.25 = 25 hours, and factor 2 makes that 12.5, cut to
    // 12. Temporary and stun damage do not count.
    double h = double(std::min(healthVec[PERMANENT], maximum)) / double(maximum) * 100.0 * 1.25;
    if (factor > 0.0f)
        h /= double(factor);
    if (h < 0.0)
        return 1;
    const int hours = h >= double(INT32_MAX) ? INT32_MAX : int(h);
    return hours == 0 ? 1 : hours;
}

// The thresholds are tested from high to low, so the first match wins: 60 of 100 gives level 3.
// The state matters only when no current hit points are left.
int CUnitHealth::GetHealthLevel() const
{
    if (healthVec.size() != 5)
        return 8;
    const int current = healthVec[CURRENT];
    const double maximum = healthVec[MAXIMUM];
    if (current == healthVec[MAXIMUM])
        return 0;
    // 0.9 and 0.7 are single-precision constants (a little below 0.9 and 0.7) compared in
    // double: 90 of 100 is level 1, 70 of 100 level 2.
    if (current > double(0.9f) * maximum)
        return 1;
    if (current > double(0.7f) * maximum)
        return 2;
    if (current > 0.5 * maximum)
        return 3;
    if (current > 0.25 * maximum)
        return 4;
    if (current > 0)
        return 5;
    if (state == STATE_STUNNED)
        return 6;
    if (state == STATE_UNCONSCIOUS)
        return 7;
    return 8;
}

const char* CUnitHealth::GetStatusKey() const
{
    static const char* const KEYS[] = {"ID_HEALTHY", "ID_STRATCHED", "ID_INJURED",
                                       "ID_WOUNDED", "ID_HARMED",    "ID_MAULED",
                                       "ID_STUNNED", "ID_UNCONSCIOUS", "ID_DEAD"};
    // The keys stand in the order of the levels 0 to 8, so a new level needs a key at the same
    // place.
    return KEYS[GetHealthLevel()];
}

// Coarser than GetStatusKey: 95 of 100 counts as healthy here but is level 1 there, and stunned is
// reported as unconscious.
const char* CUnitHealth::GetShortStatusKey() const
{
    if (healthVec.size() != 5)
        return "ID_DEAD";
    const int current = healthVec[CURRENT];
    if (current > double(0.9f) * double(healthVec[MAXIMUM]))
        return "ID_HEALTHY";
    if (current > 0)
        return "ID_INJURED";
    if (state == STATE_STUNNED || state == STATE_UNCONSCIOUS)
        return "ID_UNCONSCIOUS";
    return "ID_DEAD";
}

const olk::CLocString& CUnitHealth::GetTooltip()
{
    if (!cachedInfoValid) {
        EnsureLayers();
        // The key is set again each time because info still holds the previous text. Code that
        // writes healthVec directly must call Recompute, or the old tooltip stays.
        info = "ID_TOOLTIP_HEALTHBAR";
        FormatTranslated(info, "TactGameWnd", "ddddd", u"%d / %d (%d, %d, %d)", healthVec[CURRENT],
                         healthVec[MAXIMUM], healthVec[PERMANENT], healthVec[TEMPORARY],
                         healthVec[STUN]);
        cachedInfoValid = true;
    }
    return info;
}

olk::CLocString CUnitHealth::GetHealTimeText(float factor) const
{
    int hours = GetHoursToHeal(factor);
    if (hours < 1 && GetDamage(PERMANENT) > 0)
        hours = 1;
    return FormatDisabilityTime(hours);
}
