#pragma once

// The least of the unit's companions that the unit and its manager need before their full forms
// exist: the squad record (side and who
// controls it), the attack feasibility test and a research test without research (every item usable but the unresearchable
// technology; the mission's item rules hold the real one). Main thread.

#include "game/units/ai/CUnitAI.h"
#include "game/units/unit/CTactCharacter.h"
#include "olk/CAString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CItem;
class CStratUnit;
class CTactUnit;

// One squad as the units see it: its side and who steers it.
struct SUnitSquad
{
    int side = 7;
    bool playerControlled = false;
    bool aiControlled = false;
};

// Who answers the unit manager's questions about squads by index (the squad manager does).
class IUnitSquadSource
{
public:
    virtual ~IUnitSquadSource() = default;
    virtual const SUnitSquad* GetSquadRecord(int index) const = 0;
};

// The attack query and its answer: 0 feasible; 1 not now (out of ammunition or out of reach, by
// the flags); 2 beyond range.
struct SAttackQuery
{
    CTactUnit* attacker = nullptr;
    CTactUnit* target = nullptr;
    int kind = 0;
    bool queued = false;
    int rounds = 1;
    float range = 0.0f;   // the distance to the target; 0 unknown
};
struct SAttackFeasibility
{
    bool outOfAmmunition = false;
    bool outOfReach = false;
};
// The usable right-hand item decides: none 1, no rounds 1 with out-of-ammunition, a range above
// the weapon's 2, else 0.
int CheckAttackFeasibility(const SAttackQuery& query, SAttackFeasibility& out);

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

// Whether a player unit may use the item: all may but the unresearchable technology.
bool IsItemResearched(const CItem* item);
