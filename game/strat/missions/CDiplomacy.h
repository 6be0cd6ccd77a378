#pragma once

// The player's relations to the races: one state per race id 0..11 with its value (-100..100), a
// history of ten daily samples and a log of the text keys of the events that changed it; plus the
// change of each relation since the strategic AI last looked. Events of the strategic game (help,
// assault, combat, material, technologies, buildings, dismissals) change a relation; a positive
// change to one of the three factions (races 1 human, 2 cyborg, 3 psionic) spills over to the
// other two. The amounts are the Diplomacy table's constants. Embedded in the strategic game and
// saved with it as the record "Diplomacy" (game-state content only). Main thread.

#include "olk/CAString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CMDSStream;
class CStratGame;

class CDiplomacyState
{
public:
    // Record "DiplomacyState".
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    bool isRelation = false;
    int32_t relationValue = 0;
    std::vector<int32_t> relationHistory;   // oldest first
    int32_t raceType = 0;
    std::vector<olk::CAString> relationLog;   // text keys, oldest first
};

// The candidates of the people request dialog, as the diplomacy hires them.
class IHireCandidates
{
public:
    struct Hired
    {
        int id = -1;     // the new soldier's id, -1 when the hire gave none
        int race = 0;
    };
    virtual ~IHireCandidates() = default;
    // The human, cyborg and psionic costs of the candidate; false when there is none at the index.
    virtual bool GetCandidateCosts(int index, int32_t costs[3]) const = 0;
    // The candidate joins the barracks and leaves the list.
    virtual Hired HireCandidate(int index) = 0;
};

class CDiplomacy
{
public:
    static constexpr int RACE_COUNT = 12;
    static constexpr int HISTORY_LENGTH = 10;
    // Text keys of the log.
    static constexpr const char* LOG_HELP = "ID_DIPLO_LOG_HELP";
    static constexpr const char* LOG_IGNORE = "ID_DIPLO_LOG_IGNORE";
    static constexpr const char* LOG_ASSAULT = "ID_DIPLO_LOG_ASSAULT";
    static constexpr const char* LOG_IN_COMBAT = "ID_DIPLO_IN_COMBAT";
    static constexpr const char* LOG_DEATH_IN_COMBAT = "ID_DIPLO_LOG_DEATH_IN_COMBAT";
    static constexpr const char* LOG_TECH_DISCOVERED = "ID_DIPLO_LOG_TECH_DISCOVERED";
    static constexpr const char* LOG_BUILDING_COMPLETED = "ID_DIPLO_LOG_BUILDING_COMPLETED";
    static constexpr const char* LOG_SOLDIER_DISMISS = "ID_DIPLO_LOG_SOLDIER_DISMISS";
    static constexpr const char* LOG_ASK_FOR_MATERIAL = "ID_DIPLO_LOG_ASK_FOR_MATERIAL";
    static constexpr const char* LOG_SEND_MATERIAL = "ID_DIPLO_LOG_SEND_MATERIAL";

    // Twelve states for the race ids, a relation only with race 1, ten zero samples each.
    CDiplomacy();

    void SetOwner(CStratGame* owner) { m_owner = owner; }
    CStratGame* GetOwner() const { return m_owner; }

    int GetRelationValue(int race) const;   // 0 outside the list
    CDiplomacyState* GetState(int race);    // null outside the list
    const std::vector<int32_t>* GetRelationHistory(int race) const;   // null outside the list
    void SetRelation(int race, bool on);
    // 4 outside the list or without change; a rise: 0 below 15, 2 from 15; a fall: 1 above -15,
    // 3 from -15 down.
    int GetTrend(int race) const;
    void ResetTrends();
    float GetRelationChange(int race) const;   // 0 outside the list

    // The value moves by delta truncated toward zero, clamped to -100..100; false outside the
    // list or without relation.
    bool ChangeRelation(int race, float delta);
    // The faction's change, and a positive one spilled over to the other two factions.
    void ChangeWithSpillOver(int race, float delta);

    // The log: each changes the relation (with spill-over) and appends its key. A race outside the
    // list is ignored.
    void LogHelp(int race, bool flag);
    void LogIgnore(int race, bool flag);
    void LogAssault(int race, bool flag);
    void LogInCombat(int race);
    void LogDeathInCombat(int race, int count);
    void LogTechDiscovered(int race);
    void LogBuildingCompleted(int race);
    void LogSoldierDismiss(int race);
    // A soldier of the race was dismissed from the barracks: the standing changes and it is logged.
    void RecordDismissal(int race) { LogSoldierDismiss(race); }
    // Exactly one kind asked for: the race's goodwill turns into that resource and its relation
    // goes to 0. false outside the list, with not exactly one kind, or when the divisor is 0.
    bool AskForMaterial(int race, bool human, bool cyborg, bool psionic);
    // The amounts leave the globe's stocks; the relation rises by their weights.
    void SendMaterial(int race, int32_t human, int32_t cyborg, int32_t psionic);
    // The candidates at the indices join, last index first so that earlier ones stay valid. One
    // whose costs any stock cannot pay is refused.
    void HireCandidates(std::vector<int> indices, IHireCandidates& candidates);
    // Every 24th call each history takes the current value and drops its oldest sample.
    void HourlyUpdate();

    // Record "Diplomacy": "racesRelation" (game-state content only).
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    std::vector<CDiplomacyState> racesRelation;
    float relationChanges[RACE_COUNT] = {};
    // The race the diplomacy page last acted for; the material and people dialogs deal with it.
    // Working state of the screens, not saved.
    int partnerRace = 0;
    int32_t hourCount = 0;

private:
    bool IsRace(int race) const { return race >= 0 && std::size_t(race) < racesRelation.size(); }
    bool IsReconciled() const;
    void AppendLog(int race, const char* key);

    CStratGame* m_owner = nullptr;   // not owned
};
