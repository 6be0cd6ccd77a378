#pragma once

// The records that attacks are evaluated with: a weapon's accuracy figures, one unit's chances
// against an attack, the element of a unit's list of attacks aimed at it, and the attack query.
// Main thread.

#include "animation/velk/SFieldId.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstdint>

class CMDSStream;

// Record "SAccuracyData". For a shot `range` and `accuracy` are the fire mode's percentages and the
// curve (`_A`, `_k`) follows from them; for an explosion `_A` and `_k` are the fall-off and
// `range` and `accuracy` the throw figures.
struct SAccuracyData
{
    float _A = 0.0f;
    float _k = 0.0f;
    float range = 0.0f;
    float accuracy = 0.0f;
    bool operator==(const SAccuracyData&) const = default;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

// One unit's chances against an attack (0..1); `third` is the chance of the special outcome (a
// critical hit for shots, the heavy blast for explosions).
struct SHitChance
{
    int unitId = -1;
    float chanceToHit = 0.0f;
    float chanceToHitWithOcclusion = 0.0f;
    float third = 0.0f;
    bool target = false;
};

// One attacker's attacks on a unit, as the unit's list keeps them; chances in percent.
struct CAttackInfo
{
    int32_t fromAttackParamId = 0;
    int32_t fromUnitId = -1;
    int32_t fromTick = -1;
    bool show = false;
    int32_t number = 0;
    int32_t numberForUnit = 0;
    int32_t chanceToHit = 0;
    int32_t chanceToHitWithOcclusion = 0;
    bool target = false;
    // Record "CAttackInfo".
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

// What an attack evaluation is asked: pointers are "not given" when null.
struct CAttackQuery
{
    virtual ~CAttackQuery() = default;
    int fromUnitId = -1;
    int targetUnitId = -1;
    const Vector3* fromPos = nullptr;
    const Vector3* targetPos = nullptr;
    const SFieldId* fromField = nullptr;
    const SFieldId* targetField = nullptr;
    bool explosion = false;
    const float* blastRadius = nullptr;
    const float* maxRange = nullptr;
    const SAccuracyData* accuracyData = nullptr;
    int shshooter = 15;
    int shooterStance = 0;
    int bodyPart = 4;
    int recoil = 0;
    int roundCount = 1;
};
