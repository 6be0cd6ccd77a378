#pragma once

// Whether a unit can carry out an action with an item (fire, throw, strike, heal, scan, place) on
// a unit, a field or a point, and what it would do: `PredictAction` answers with a result code,
// two warnings, the predicted outcomes on every unit the action would reach (built by the hit
// resolution's builders with the probabilities of the plan) and the time the action takes. The
// unit's orders turn a failing code into a refusal; the unit AI scores the outcomes with
// `ScoreOutcomes`. Nothing is kept between calls. Main thread, inside the tactical tick or an
// order handler.

#include "game/units/combat/ActionTypes.h"
#include "game/units/combat/CombatTypes.h"

#include <vector>

class CItem;
class CTactUnit;

// Fills the prediction for the item (the one in the actor's hand) and the query; see
// SActionPrediction for the codes.
void PredictAction(const CItem& item, const SActionQuery& query, SActionPrediction& result);
// The ticks the action takes: aim time + rounds x round time of the mode and aim mode.
int GetActionTime(const CItem& item, const SActionQuery& query);
// The prediction's entries summed as the side sees them: outcome chance x success chance x
// utility of every entry with an outcome chance of at least 0.1, into the friendly (units allied
// with the side), hostile or neutral total.
void ScoreOutcomes(int side, SActionPrediction& prediction);

// The steps, each on its own (the order layer and the tests use some of them alone). The reach
// tests return true when the target can be reached and otherwise leave their code in the result.
bool CheckActionReach(const CItem& item, const SActionQuery& query, SActionPrediction& result);
bool CheckMeleeReach(const SActionQuery& query, const SFieldId& actorField, const SFieldId& targetField,
                     SActionPrediction& result);
bool CheckShotReach(const CItem& item, const SActionQuery& query, const SFieldId& actorField,
                    const SFieldId& targetField, SActionPrediction& result);
bool CheckThrowReach(const SActionQuery& query, float maxDistance, const SFieldId& actorField,
                     const SFieldId& targetField, SActionPrediction& result);
void CollectActionOutcomes(const CItem& item, const SActionQuery& query, SActionPrediction& result);
// Whether a shot is worth taking: some hostile unit (or the target itself) is hit with a chance
// above 0.1 and, unless the actor is allied with the target's side, no other unit with 0.5 or more.
bool IsShotWorthwhile(const CTactUnit* actor, const CTactUnit* target, const SHitChance& own,
                      const std::vector<SHitChance>& list);
// Where an area effect is centred: the target field's centre, else the target unit, else the
// target point, else the origin.
Vector3 GetAreaCentre(const SActionQuery& query);
// The weight of a unit at the distance from the centre of an area of the radius: Fragment
// (radius - distance) / radius, the others 1; a radius of 0 or less reaches everyone with weight
// 1; a negative weight when the unit lies outside.
float AreaWeight(int area, float radius, float distance);
