#pragma once

// The hit-chance model: a shot is a cone of angular error whose width follows from the weapon's
// accuracy curve and the shooter's skill; every unit is a disc whose size follows from its exposure
// and dodge; nearer units occlude farther ones by the overlap of their discs. Distances are in
// hundreds of world units. The unit manager's ComputeHitChances and ComputeExplosionChances use
// these formulas. Main thread.

#include "game/units/combat/CombatTypes.h"

class CItem;

namespace hitchance {

// The chance on the line of fire: 1 - 1 / (1 + a e^(-c d) s / (2d)), clamped to 0..1; 0 for a
// distance that is not positive or a result that is not a number.
float OnLine(float d, float s, float c, float a);
// The chance of a unit off the line by the angle theta, with w = s / d its angular size; 0 where
// the formula has no value (straight behind the shooter, not a number); at most 1.
float OffLine(float d, float s, float theta, float w, float c, float a);
// The curve of a shot: the accuracy data unchanged for a range below 0.1 and wherever the curve has
// no value (no spread, a non-positive recoil factor); else the curve of the skill level L.
SAccuracyData AccuracyCurve(float skillLevel, const SAccuracyData& data, float recoilFactor);
// The accuracy figures of a weapon's ranged part: its range and accuracy percentages (no curve:
// the curve follows from them); all zero for a weapon without one.
SAccuracyData WeaponAccuracy(const CItem& weapon);

}   // namespace hitchance

// The accuracy data of the item's current fire mode: the range and accuracy percentages of the
// item that fires in it (the item itself without modes); all zero without a ranged part.
void GetModeAccuracyData(const CItem& item, SAccuracyData& out);
