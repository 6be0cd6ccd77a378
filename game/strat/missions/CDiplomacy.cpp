#include "game/strat/missions/CDiplomacy.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/strat/core/CStratGame.h"

#include <algorithm>
#include <cmath>

namespace {

// The Diplomacy table's constant of the number; 0 without one.
float D(int code)
{
    return g_GameConfigDB ? g_GameConfigDB->diplomacyTable.GetValue(code) : 0.0f;
}

// The two other factions of a faction.
bool OtherFactions(int race, int& first, int& second)
{
    switch (race) {
    case 1: first = 3, second = 2; return true;
    case 2: first = 3, second = 1; return true;
    case 3: first = 2, second = 1; return true;
    default: return false;
    }
}

int32_t Truncated(float value)
{
    // Out-of-range and non-finite amounts are clamped before the conversion.
    if (!(value == value))
        return 0;
    return int32_t(std::clamp(value, -1.0e9f, 1.0e9f));
}

}   // namespace

CDiplomacy::CDiplomacy()
{
    racesRelation.resize(RACE_COUNT);
    for (int race = 0; race < RACE_COUNT; ++race) {
        CDiplomacyState& state = racesRelation[size_t(race)];
        state.isRelation = race == 1;
        state.raceType = race;
        state.relationHistory.assign(HISTORY_LENGTH, 0);
    }
}

int CDiplomacy::GetRelationValue(int race) const
{
    return IsRace(race) ? racesRelation[size_t(race)].relationValue : 0;
}

CDiplomacyState* CDiplomacy::GetState(int race)
{
    return IsRace(race) ? &racesRelation[size_t(race)] : nullptr;
}

const std::vector<int32_t>* CDiplomacy::GetRelationHistory(int race) const
{
    return IsRace(race) ? &racesRelation[size_t(race)].relationHistory : nullptr;
}

void CDiplomacy::SetRelation(int race, bool on)
{
    if (IsRace(race))
        racesRelation[size_t(race)].isRelation = on;
}

float CDiplomacy::GetRelationChange(int race) const
{
    return race >= 0 && race < RACE_COUNT ? relationChanges[race] : 0.0f;
}

int CDiplomacy::GetTrend(int race) const
{
    if (race < 0 || race >= RACE_COUNT)
        return 4;
    const float change = relationChanges[race];
    if (change > 0.0f)
        return change < 15.0f ? 0 : 2;
    if (change < 0.0f)
        return change > -15.0f ? 1 : 3;
    return 4;
}

void CDiplomacy::ResetTrends()
{
    std::fill(std::begin(relationChanges), std::end(relationChanges), 0.0f);
}

bool CDiplomacy::ChangeRelation(int race, float delta)
{
    if (!IsRace(race) || race >= RACE_COUNT || !racesRelation[size_t(race)].isRelation)
        return false;
    CDiplomacyState& state = racesRelation[size_t(race)];
    const int32_t old = state.relationValue;
    const int64_t moved = int64_t(old) + Truncated(delta);
    state.relationValue = int32_t(std::clamp<int64_t>(moved, -100, 100));
    relationChanges[race] += float(int64_t(state.relationValue) - old);
    return true;
}

bool CDiplomacy::IsReconciled() const
{
    const CResearch* research = m_owner ? m_owner->GetResearch() : nullptr;
    return research && research->IsEffectResearched(CResearch::EFFECT_RECONCILLATION);
}

void CDiplomacy::ChangeWithSpillOver(int race, float delta)
{
    int first = 0;
    int second = 0;
    if (!OtherFactions(race, first, second))
        return;
    const float spill = delta < 0.0f ? 0.0f : D(IsReconciled() ? 16 : 15);
    ChangeRelation(race, delta);
    ChangeRelation(first, spill);
    ChangeRelation(second, spill);
}

void CDiplomacy::AppendLog(int race, const char* key)
{
    if (IsRace(race))
        racesRelation[size_t(race)].relationLog.push_back(olk::CAString(key));
}

void CDiplomacy::LogHelp(int race, bool flag)
{
    if (!IsRace(race))
        return;
    ChangeWithSpillOver(race, D(flag ? 1 : 2));
    AppendLog(race, LOG_HELP);
}

void CDiplomacy::LogIgnore(int race, bool flag)
{
    if (!IsRace(race))
        return;
    ChangeWithSpillOver(race, D(flag ? 3 : 4));
    AppendLog(race, LOG_IGNORE);
}

void CDiplomacy::LogAssault(int race, bool flag)
{
    if (!IsRace(race))
        return;
    ChangeWithSpillOver(race, D(flag ? 5 : 6));
    int first = 0;
    int second = 0;
    if (OtherFactions(race, first, second)) {
        const float other = D(IsReconciled() ? 8 : 7);
        ChangeRelation(first, other);
        ChangeRelation(second, other);
    }
    AppendLog(race, LOG_ASSAULT);
}

void CDiplomacy::LogInCombat(int race)
{
    if (!IsRace(race))
        return;
    ChangeWithSpillOver(race, D(13));
    AppendLog(race, LOG_IN_COMBAT);
}

void CDiplomacy::LogDeathInCombat(int race, int count)
{
    if (!IsRace(race))
        return;
    ChangeWithSpillOver(race, D(14) * float(count));
    AppendLog(race, LOG_DEATH_IN_COMBAT);
}

void CDiplomacy::LogTechDiscovered(int race)
{
    if (!IsRace(race))
        return;
    ChangeWithSpillOver(race, D(17));
    AppendLog(race, LOG_TECH_DISCOVERED);
}

void CDiplomacy::LogBuildingCompleted(int race)
{
    if (!IsRace(race))
        return;
    ChangeWithSpillOver(race, D(18));
    AppendLog(race, LOG_BUILDING_COMPLETED);
}

void CDiplomacy::LogSoldierDismiss(int race)
{
    if (!IsRace(race))
        return;
    ChangeWithSpillOver(race, D(20));
    AppendLog(race, LOG_SOLDIER_DISMISS);
}

bool CDiplomacy::AskForMaterial(int race, bool human, bool cyborg, bool psionic)
{
    if (!IsRace(race) || int(human) + int(cyborg) + int(psionic) != 1)
        return false;
    const int kind = human ? CGeosphereSeam::HUMAN : cyborg ? CGeosphereSeam::CYBORG : CGeosphereSeam::PSIONIC;
    float divisor = 1.0f;
    if (race >= 1 && race <= 3)
        divisor = D(kind == race - 1 ? 11 : 12);
    // An absent constant reads as 0: nothing can be asked then.
    if (divisor == 0.0f || !std::isfinite(divisor))
        return false;
    CDiplomacyState& state = racesRelation[size_t(race)];
    const int32_t amount = -Truncated(float(state.relationValue) / divisor);
    if (CGeosphereSeam* globe = m_owner ? m_owner->GetGeosphere() : nullptr) {
        const int64_t stock = int64_t(globe->GetStock(kind)) + amount;
        globe->SetStock(kind, int32_t(std::clamp<int64_t>(stock, INT32_MIN, INT32_MAX)));
    }
    state.relationValue = 0;
    AppendLog(race, LOG_ASK_FOR_MATERIAL);
    return true;
}

void CDiplomacy::SendMaterial(int race, int32_t human, int32_t cyborg, int32_t psionic)
{
    if (!IsRace(race))
        return;
    const int32_t amounts[3] = {human, cyborg, psionic};
    if (CGeosphereSeam* globe = m_owner ? m_owner->GetGeosphere() : nullptr)
        for (int kind = 0; kind < 3; ++kind)
            globe->SetStock(kind, int32_t(std::clamp<int64_t>(int64_t(globe->GetStock(kind)) - amounts[kind],
                                                              INT32_MIN, INT32_MAX)));
    float change = 0.0f;
    if (race >= 1 && race <= 3)
        for (int kind = 0; kind < 3; ++kind)
            change += D(kind == race - 1 ? 9 : 10) * float(amounts[kind]);
    ChangeWithSpillOver(race, change);
    AppendLog(race, LOG_SEND_MATERIAL);
}

void CDiplomacy::HireCandidates(std::vector<int> indices, IHireCandidates& candidates)
{
    CGeosphereSeam* globe = m_owner ? m_owner->GetGeosphere() : nullptr;
    for (auto index = indices.rbegin(); index != indices.rend(); ++index) {
        int32_t costs[3] = {};
        if (!candidates.GetCandidateCosts(*index, costs))
            continue;
        if (globe) {
            // A hire the stocks cannot pay is refused rather than driving a stock below zero.
            bool affordable = true;
            for (int kind = 0; kind < 3; ++kind)
                affordable = affordable && costs[kind] >= 0 && globe->GetStock(kind) >= costs[kind];
            if (!affordable)
                continue;
            for (int kind = 0; kind < 3; ++kind)
                globe->SetStock(kind, globe->GetStock(kind) - costs[kind]);
        }
        const IHireCandidates::Hired hired = candidates.HireCandidate(*index);
        if (hired.id >= 0 && m_owner)
            m_owner->AfterHire(hired.id, hired.race);
    }
}

void CDiplomacy::HourlyUpdate()
{
    if (hourCount < 23) {
        ++hourCount;
        return;
    }
    for (CDiplomacyState& state : racesRelation) {
        state.relationHistory.push_back(state.relationValue);
        const size_t excess = state.relationHistory.size() - std::min(state.relationHistory.size(), size_t(HISTORY_LENGTH));
        state.relationHistory.erase(state.relationHistory.begin(), state.relationHistory.begin() + std::ptrdiff_t(excess));
    }
    hourCount = 0;
}
