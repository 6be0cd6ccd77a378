#pragma once

// What the units ask of an item's fire modes before they use it: whether the current mode is a
// close-combat or a gun mode, its rounds per attack and stance requirement, whether a mode is ready
// to fire, and whether a soldier's trainings allow the item. Main thread.

class CItem;
class CStratUnit;

// Whether the item's current fire mode is a close-combat mode (its weapon class is "Close").
bool IsCloseCombatMode(const CItem& item);
// The current fire mode's figures: rounds per attack (-1 without a weapon part), its stance
// requirement (0 none, 1 "Stand", 2 "Prone", 3 "NotStand", 4 "NotKneel", 5 "None", 6 "All",
// 7 "NotProne", 8 "Kneel") and whether it fires a gun (its use is "Fire").
int GetRoundsPerAttack(const CItem& item);
int GetModeStanceRequirement(const CItem& item);
bool IsGunFireMode(const CItem& item);
// The readiness of a fire mode (-1 the current one): 0 ready, 1 its firearm or self-ammunition
// part holds no rounds, 2 the item has no fire modes, 3 the index lies beyond its modes.
int GetFireReadiness(const CItem& item, int modeIndex);
// The soldier's trainings grant every ability the item and its attachments need (a drone body
// needs nothing beyond the drone ability); false without a soldier or character.
bool CanUnitUseItem(const CStratUnit* soldier, const CItem& item);
