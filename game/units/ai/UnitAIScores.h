#pragma once

// The arithmetic of the unit AI's choices, apart from the units and items it reads: how much a
// unit should close in on its enemy, how an attack option, a heal, a firing or guarding field and
// a withdrawal field score, and which exclamation the squad's win ratio calls for. Every score
// that would divide by zero ranks its candidate last instead of becoming infinite or NaN.

#include <vector>

namespace unitai {

// How far the weapon's best enemy lies beyond its ideal range r, as 0 (within it) rising towards 1
// (far beyond): atan((distance - r) / r x 0.5463) x 2 / pi; -1 for a melee mode. An ideal range of
// 0 or less counts as 1.
float AdvanceNeed(float distance, float idealRange, bool melee);

// The two weapons' advance needs made one. A weapon that resolves to no item is not present; one
// without a best enemy keeps its need of 1.
struct SWeaponNeed
{
    bool present = false;   // the weapon resolves to an item
    bool melee = false;
    float need = 1.0f;
};
float CombineAdvanceNeed(const SWeaponNeed& current, const SWeaponNeed& considered, bool changeRecommended);

// The squad task's sway over a need strictly between 0 and 1 for the fighting tasks (13, 15, 17):
// squared once the task is reached, its square root while the task has time left, else to the
// power 4. Other tasks and values are left as they are.
float AdjustAdvanceNeed(float need, int squadTaskType, bool reached, bool withinLimit);

// An attack option as ScoreOutcomes and the planning see it.
struct SAttackOption
{
    float friendlyTotal = 0.0f;
    float hostileTotal = 0.0f;
    float timeCost = 0.0f;        // the prediction's time cost of the action
    float pathTime = 0.0f;        // ticks to reach the firing field
    bool inHand = true;           // the weapon is in the right hand already
    bool needsReload = false;
    bool beyondMelee = false;     // the target stands beyond melee reach
    float targetDistance = 0.0f;  // firing field to the field the target is heading to
    float movementCost = 1.0f;    // the unit's
    float headingDistance = 0.0f; // firing field to the field the unit is heading to
    int draw = 50;                // 0 .. 50, the option's random share
};
struct SScore
{
    float score = 0.0f;
    bool usable = false;
};
// Value v = 2 x friendly - hostile; v <= 0 is refused with score v. Otherwise
// 150 / timeCost x v x 150 / u, u the ticks the option takes, lowered for a firing field less than
// 300 from where the unit is heading and scaled by (75 + draw) %. A time cost of 0 or less ranks
// the option last.
SScore ScoreAttack(const SAttackOption& option);

// A heal's score: x / timeCost x 30 - 0.02 x distance for x = friendly - hostile > 0; refused
// otherwise, and ranked last for a time cost of 0 or less.
SScore ScoreHeal(float friendlyTotal, float hostileTotal, float timeCost, float distance);

// The lowest-wins field scores: max(d / ideal, ideal / d) for a guarding field; the same plus
// 0.5 x (e / f)^2 for a following field (the term is 0 when the units stand together, f = 0);
// |d - ideal| / ideal for a field at an ideal distance. A zero distance or ideal ranks the field
// last (the largest float).
float RatioScore(float distance, float ideal);
float FollowScore(float distance, float ideal, float fromSelf, float betweenUnits);
float IdealDistanceScore(float distance, float ideal);

// The highest-wins withdrawal score: the sum of the square roots of the distances to the enemies.
float WithdrawScore(const std::vector<float>& enemyDistances);

// The exclamation of an attacking unit by its squad's win ratio: below 0.25 speech 16, below 0.75
// speech 13, below 1.25 speech 8, else 15.
int WinRatioSpeech(float winRatio);

}   // namespace unitai
