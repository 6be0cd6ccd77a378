/*
 * Turns plain numbers into scores the unit AI can compare. The functions share no state and can be
 * called in any order. The sense of a score depends on its function: the field scores for
 * guarding, following and keeping a distance are won by the lowest value, while attack, heal and
 * withdrawal are won by the highest. Input that cannot be scored gets the worst value for its own
 * sense.
 */
#include "game/units/ai/UnitAIScores.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace unitai {

namespace {

constexpr float LAST_LOWEST_WINS = std::numeric_limits<float>::max();
// lowest() is needed here, since min() is the smallest positive float and would beat every
// negative score.
constexpr float LAST_HIGHEST_WINS = std::numeric_limits<float>::lowest();

}   // namespace

float AdvanceNeed(float distance, float idealRange, bool melee)
{
    if (melee)
        return -1.0f;
    const float r = idealRange > 0.0f ? idealRange : 1.0f;
    if (distance <= r)
        return 0.0f;
    // At twice the ideal range this is atan(0.5463) x 0.6366 = 0.32.
    return std::atan((distance - r) / r * 0.5463f) * 0.6366183f;
}

float CombineAdvanceNeed(const SWeaponNeed& current, const SWeaponNeed& considered, bool changeRecommended)
{
    if (current.present && !considered.present)
        return current.melee ? -1.0f : current.need;
    if (!current.present)
        return considered.present ? (considered.melee ? -1.0f : considered.need) : 1.0f;
    const float cur = current.melee ? -1.0f : current.need;
    const float con = considered.melee ? -1.0f : considered.need;
    if (changeRecommended) {
        if (considered.melee)
            return -1.0f;
        if (current.melee)
            return con;
        // The weapon about to be used counts three times. Needs of 0.2 now and 0.6 considered give
        // 0.5 with a change and 0.3 without.
        return (cur + 3.0f * con) / 4.0f;
    }
    if (current.melee)
        return -1.0f;
    if (considered.melee)
        return cur;
    return (con + 3.0f * cur) / 4.0f;
}

float AdjustAdvanceNeed(float need, int squadTaskType, bool reached, bool withinLimit)
{
    if (squadTaskType != 13 && squadTaskType != 15 && squadTaskType != 17)
        return need;
    if (!(need > 0.0f && need < 1.0f))
        return need;
    if (reached)
        return need * need;
    // A need of 0.25 becomes 0.5 here with time left and 0.004 without; reached, it is 0.0625.
    return withinLimit ? std::sqrt(need) : need * need * need * need;
}

SScore ScoreAttack(const SAttackOption& o)
{
    const float value = 2.0f * o.friendlyTotal - o.hostileTotal;
    if (!(value > 0.0f))
        return {value, false};
    if (!(o.timeCost > 0.0f))
        return {LAST_HIGHEST_WINS, true};
    float ticks = 150.0f + o.pathTime + (o.inHand ? 0.0f : 27.0f) + (o.needsReload ? 42.0f : 0.0f);
    if (o.beyondMelee)
        ticks += (o.targetDistance - 150.0f) * o.movementCost * 0.02f;
    // The distance term is negative for a target nearer than 150, so the sum is tested before the
    // division.
    if (!(ticks > 0.0f))
        return {LAST_HIGHEST_WINS, true};
    float score = 150.0f / o.timeCost * value * 150.0f / ticks;
    const int heading = int(o.headingDistance);
    // Whole percents: 150 halves the score, while less than 1 or at least 300 leaves it alone.
    if (heading > 0 && heading < 300)
        score *= float(heading * 100 / 300) * 0.01f;
    score *= float(75 + o.draw) * 0.01f;
    return {score, true};
}

SScore ScoreHeal(float friendlyTotal, float hostileTotal, float timeCost, float distance)
{
    const float x = friendlyTotal - hostileTotal;
    if (!(x > 0.0f))
        return {x, false};
    if (!(timeCost > 0.0f))
        return {LAST_HIGHEST_WINS, true};
    // A long walk can push the score below 0, yet the heal stays usable.
    return {x / timeCost * 30.0f - 0.02f * distance, true};
}

float RatioScore(float distance, float ideal)
{
    if (!(distance > 0.0f) || !(ideal > 0.0f))
        return LAST_LOWEST_WINS;
    // Half and twice the ideal both score 2; the ideal itself scores 1, the best possible.
    return std::max(distance / ideal, ideal / distance);
}

float FollowScore(float distance, float ideal, float fromSelf, float betweenUnits)
{
    const float ratio = RatioScore(distance, ideal);
    if (ratio == LAST_LOWEST_WINS)
        return ratio;
    const float share = betweenUnits > 0.0f ? fromSelf / betweenUnits : 0.0f;
    return ratio + 0.5f * share * share;
}

float IdealDistanceScore(float distance, float ideal)
{
    if (!(ideal > 0.0f))
        return LAST_LOWEST_WINS;
    return std::fabs(distance - ideal) / ideal;
}

float WithdrawScore(const std::vector<float>& enemyDistances)
{
    float sum = 0.0f;
    // The root favours even spacing: enemies at 500 and 500 give 44.7, at 100 and 900 only 40.
    // Negative distances count as 0.
    for (float d : enemyDistances)
        sum += std::sqrt(std::max(d, 0.0f));
    return sum;
}

int WinRatioSpeech(float winRatio)
{
    if (winRatio < 0.25f)
        return 16;
    if (winRatio < 0.75f)
        return 13;
    if (winRatio < 1.25f)
        return 8;
    return 15;
}

}   // namespace unitai
