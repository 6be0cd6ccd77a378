#pragma once

// The records an item action is asked and answered in: the query (who acts, with which fire mode,
// on what), the predicted or resolved outcomes on single units (`SEffectEntry`), and the answer
// (`SActionPrediction`: a result code, two warnings, the outcomes and the time the action takes).
// The attack prediction fills them with the probabilities of a planned action; the hit resolution
// with the certainty of one actual hit. Main thread.

#include "animation/velk/SFieldId.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstdint>
#include <vector>

class CTactUnit;

// One possible outcome of an item on one unit. Kinds: 0 marker, 1 hit, 2 heal, 3 burning,
// 4 paralysis, 5 poison, 6 confusion, 7 panic, 8 blindness, 9 skill influence, 10 ends paralysis,
// 11 ends poisoning, 12 ends confusion, 13 ends mind control, 14 ends panic, 15 ends blindness,
// 16 stabilisation.
struct SEffectEntry
{
    enum Kind
    {
        MARKER = 0,
        HIT,
        HEAL,
        BURNING,
        PARALYSIS,
        POISON,
        CONFUSION,
        PANIC,
        BLINDNESS,
        SKILL_INFLUENCE,
        END_PARALYSIS,
        END_POISON,
        END_CONFUSION,
        END_MIND_CONTROL,
        END_PANIC,
        END_BLINDNESS,
        STABILISATION
    };

    CTactUnit* target = nullptr;
    int kind = MARKER;
    float successChance = 0.0f;   // that the entry takes effect when rolled
    float outcomeChance = 0.0f;   // of the outcome itself (1.0 for an actual hit)
    int repeats = 1;              // how often a success is applied (pellets that hit)
    int pellets = 1;              // divisor of the amount and the parts
    float amount = 0.0f;
    int duration = -1;            // ticks; -1 instantaneous (or, for a stabilisation, lasting)
    float utility = 0.0f;         // percent points for the AI; negative harms the target
    float tempPart = 0.0f;
    float permPart = 0.0f;
    float stunPart = 0.0f;
    bool succeeded = false;
    float applied = 0.0f;         // the amount applied over the repeats
    bool critical = false;
    int skill = 0;                // the skill-bonus kind a skill influence raises
    CTactUnit* source = nullptr;
};

// What is asked: the actor, from its own field or another, with the item's fire mode (-1 the
// current one), on a unit, a field or a world point; `planned` 1 reads the state at the end of the
// actor's queued plan (only placed player units have one).
struct SActionQuery
{
    CTactUnit* actor = nullptr;
    const SFieldId* actorField = nullptr;
    CTactUnit* targetUnit = nullptr;
    int pellets = 1;
    int bodyPart = 4;   // 0 head, 1 arm, 2 leg, 3 body, 4 none
    int aimMode = 0;    // 0 aimed, 1 snap
    const SFieldId* targetField = nullptr;
    const Vector3* targetPoint = nullptr;
    int modeIndex = -1;
    int planned = 0;
};

// The answer. Codes: 0 feasible, 1 a warning (`needsReload` or `beyondReach`), 2 out of reach,
// 3 the actor cannot act, 5 no fire modes, 7 the actor may not use the item, 8 an invalid position
// or a melee mode without a target unit, 9 nothing would be affected. A code is written only over
// 0 or 1: the first real failure sticks.
struct SActionPrediction
{
    uint32_t code = 0;
    bool needsReload = false;
    bool beyondReach = false;
    std::vector<SEffectEntry> entries;
    int timeCost = 0;
    float friendlyTotal = 0.0f;
    float neutralTotal = 0.0f;
    float hostileTotal = 0.0f;

    // Writes the code unless a failure other than the warning is there already.
    void SetCode(uint32_t c)
    {
        if (code == 0 || code == 1)
            code = c;
    }
};
