#pragma once

// What an item does to a unit, as effect entries: a bullet, a blast, a medikit, a poison dart, a
// psi attack or a cure becomes one or more `SEffectEntry` of one unit, each with the chance that
// it takes effect, an amount, a duration and its worth to the AI. The attack prediction gathers
// them with the probabilities of a planned action; a real hit gathers them with certainty, rolls
// each once (`RollEffectEntries`), applies the successful ones to the unit's health and status
// effects, and writes a combat message for each (`ReportEffectEntries`). Main thread, inside the
// tactical tick or an order handler.

#include "game/units/combat/ActionTypes.h"
#include "game/units/combat/CItemEffects.h"

class CItem;
class CTactUnit;

// Appends the entries of the item's effect (its mode, -1 the current one) for one outcome on one
// unit. Nothing for an outcome chance below 0.001, and (but for a heal) nothing on a dead target.
void AddEffectOutcomes(const CItem& item, int modeIndex, float outcomeChance, bool critical, int timeCost,
                       CTactUnit* source, CTactUnit* target, float weight, SActionPrediction& result, int bodyPart,
                       int repeats);

// The builders the effect numbers select (1 damage, 2 burning, 4 heal, 5 cure, 6 antidote,
// 7 blindness, 8 poison, 9 confusion, 11 paralysis, 12 skill influence, 10 and 13 to 30 a marker).
void AddDamageOutcome(const CItem& item, int modeIndex, float outcomeChance, bool critical, CTactUnit* source,
                      CTactUnit& target, float weight, SActionPrediction& result, int bodyPart, int repeats);
void AddPanicOutcome(float damage, CTactUnit* source, CTactUnit& target, SActionPrediction& result);
void AddBurnOutcome(const CItem& item, int modeIndex, float outcomeChance, bool critical, CTactUnit* source,
                    CTactUnit& target, float weight, SActionPrediction& result, int repeats);
void AddHealOutcome(const CItem& item, int modeIndex, float outcomeChance, bool critical, CTactUnit* source,
                    CTactUnit& target, float weight, SActionPrediction& result, int repeats);
void AddCureOutcome(const CItem& item, int modeIndex, float outcomeChance, bool critical, CTactUnit* source,
                    CTactUnit& target, float weight, SActionPrediction& result, int repeats);
void AddAntidoteOutcome(const CItem& item, int modeIndex, float outcomeChance, bool critical, CTactUnit* source,
                        CTactUnit& target, float weight, SActionPrediction& result, int repeats);
void AddBlindOutcome(const CItem& item, int modeIndex, float outcomeChance, bool critical, CTactUnit* source,
                     CTactUnit& target, float weight, SActionPrediction& result, int repeats);
void AddPoisonOutcome(const CItem& item, int modeIndex, float outcomeChance, bool critical, CTactUnit* source,
                      CTactUnit& target, float weight, SActionPrediction& result, int repeats);
void AddConfuseOutcome(const CItem& item, int modeIndex, float outcomeChance, bool critical, CTactUnit* source,
                       CTactUnit& target, float weight, SActionPrediction& result, int repeats);
void AddParalyzeOutcome(const CItem& item, int modeIndex, float outcomeChance, bool critical, CTactUnit* source,
                        CTactUnit& target, float weight, SActionPrediction& result, int repeats);
void AddSkillInfluenceOutcome(const CItem& item, int modeIndex, float outcomeChance, bool critical,
                              CTactUnit* source, CTactUnit& target, float weight, SActionPrediction& result,
                              int repeats);
void AddMarkerOutcome(float outcomeChance, bool critical, CTactUnit& target, SActionPrediction& result, int repeats);

// Rolls every entry once with olk::Rand against successChance x 32767 and applies the successful
// ones `repeats` times, each time 1 / pellets of the amount and parts.
void RollEffectEntries(SActionPrediction& result);
// The combat messages of the entries; nothing without a source. With playerOnly, only entries whose
// source or target belongs to a player-controlled squad.
void ReportEffectEntries(CTactUnit* source, const SActionPrediction& result, bool playerOnly);
void ReportEffectEntry(CTactUnit* source, const SEffectEntry& entry);

// One hit resolved on one unit: built with certainty, rolled and reported for the player's units.
void ResolveItemOnUnit(CTactUnit* source, const CItem& item, CTactUnit& target, float weight, bool critical,
                       int hits, int bodyPart);

// The difficulty's damage factor for a hit on the unit: the enemy factor on a unit hostile to the
// player, the friend factor on the player's own and allied units, 1 on neutral ones.
float DifficultyDamageFactor(const CTactUnit& target);
// The unit's resistance to psi: its "Psi power" skill factor with an active leadership's bonus,
// times its psi protections.
float PsiResistance(CTactUnit& unit);

// The item effects' hit resolution: a use of an item on one unit (factor the weight, a the critical
// flag, b the hits, c the body part) is resolved by ResolveItemOnUnit.
class CEffectResolution : public IHitResolution
{
public:
    void Resolve(CTactUnit* user, const CItem& item, CTactUnit& target, float factor, int a, int b,
                 int c) override;
};
