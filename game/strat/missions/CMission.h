#pragma once

// A mission of the strategic game: where and for whom it is fought, its template with up to three
// phases, the units made for it, its lifetime in game minutes and the tactical set-up (sides, the
// computer's squads). Created by the strategic AI and owned by the mission manager; the globe
// scene owns the marker it points to. Main thread.

#include "game/shell/app/GameLayerSeams.h"
#include "olk/CAString.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CMDSStream;
class CMissionTemplateRecord;
struct CMissionPhase;
class CStratUnit;
class SceneNode;

struct SMissionVariant
{
    olk::CAString variant = "*";
    bool useVariant = true;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

struct SPowerBalance
{
    bool isFriend = false;
    bool isFoe1 = false;
    bool isFoe2 = false;
    bool enemyCooperate = false;
    int ssSquad = 0;
    int race = 0;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

struct STutorialMissionUnits
{
    int unit1 = -1;
    int unit2 = -1;
    int unit3 = -1;
    int unit4 = -1;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

struct SAISquadInfo
{
    olk::CAString unitTypeStringId;
    int aiType = 0;
    int missionPhase = 0;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

struct SAISquadsInfo
{
    int gamePhase = 0;
    std::vector<SAISquadInfo> friendSquad;
    std::vector<SAISquadInfo> foe1Squad;
    std::vector<SAISquadInfo> foe2Squad;
    std::vector<SAISquadInfo> specialSquad;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

// Objective kinds of `missionObjective`.
enum MissionObjectiveKind : int
{
    MISSION_OBJECTIVE_ELIM = 0, MISSION_OBJECTIVE_CAPTURE = 3, MISSION_OBJECTIVE_DESTROY = 4,
    MISSION_OBJECTIVE_RESCUE = 5, MISSION_OBJECTIVE_RECOVER = 6, MISSION_OBJECTIVE_PROTECT = 7,
    MISSION_OBJECTIVE_AID = 8, MISSION_OBJECTIVE_BASE = 10, MISSION_OBJECTIVE_KILL = 11,
    MISSION_OBJECTIVE_REACH = 12
};

class CMission : public CShellMission
{
public:
    static constexpr int RACE_SLOTS = 12;
    static constexpr int NEW_LIFETIME = 600;   // game minutes

    CMission();
    ~CMission() override;

    // The objective kind of a name: "Elim" 0, "Capture" 3, "Destroy" 4, "Rescue" 5, "Recover" 6,
    // "Protect" 7, "Aid" 8, "Base" 10, "Kill" 11, "Reach" 12 (exact); any other name or null 0.
    static int ObjectiveKindOfName(const char* name);

    // CShellMission
    bool HasDeployment() const override { return NeedsDeployment(); }
    int GetId() const override { return id; }
    int GetStoryOrigin() const override { return missionStoryOrigin; }
    const char* GetPhaseFileName() const override;
    int GetDayTime() const override { return dayTime; }

    // The phase's layout is the text from now on (`useVariant` set); nothing for a phase outside.
    void SetVariant(int phase, const olk::CAString& text)
    {
        if (phase < 0 || phase >= int(variants.size()))
            return;
        variants[size_t(phase)].variant = text;
        variants[size_t(phase)].useVariant = true;
    }
    // Replaces the variants by one default variant per phase of the template (none for null).
    void SetTemplate(const CMissionTemplateRecord* row);
    const CMissionTemplateRecord* GetTemplate() const { return m_template; }
    void PrepareSave();   // templateName := the template's name, or empty
    int GetPhaseCount() const;   // 0 without template
    // The objective a phase is played with: in a mission of several phases the last one is
    // Eliminate and an earlier Eliminate is Reach (the squad moves on through the exit); the story
    // missions set their own (the tutorial's first phase and a Reticulan crash site are Reach, the
    // Moon's second phase Destroy and its others Reach, the tutorial's third Eliminate). The
    // briefing names this objective; the tactical objectives set a phase up by the same rule.
    int PhaseObjective(int phase) const;
    // The template's row of the phase; the default row (no name, no deployment) without template
    // or for a phase outside the template's.
    const CMissionPhase& GetPhaseInfo(int phase) const;
    bool HasNextPhase() const;
    bool NeedsDeployment() const;
    // Also decides whether the globe shows the mission and restarts its lifetime.
    void SetMissionOrigin(int origin);
    // The opposing side as an area-owner code: 4 cultists, 5 Wargots, 6 Starghosts, 8 mutants,
    // 9 none.
    int GetFaction() const;

    bool IsFactionAreaOrigin() const;    // 0..3
    bool IsPlayerAreaOrigin() const;     // 4..7
    bool IsFurtherPlayerAreaOrigin() const;   // 8, 9
    bool IsRequestedOrigin() const;      // 18..20
    bool IsCultistOrigin() const;        // 1, 5, 9, 19
    bool IsMutantOrigin() const;         // 0, 4, 8, 20
    bool IsLaputaStoryOrigin() const;    // 24, 28
    bool IsNeverExpiringOrigin() const;  // 25, 31

    // Appends to the friend (0), first foe (1), second foe (2) or special (3) squads; other lists
    // do nothing.
    void AddAISquadInfo(const char* unitType, int aiType, int phase, int list);
    void AddUnitTypeCount(const char* name, int n);   // n <= 0 does nothing
    int GetUnitTypeCountSize() const { return int(unitTypeCounts.size()); }
    int GetUnitTypeCount(int index) const;            // 0 out of range
    const char* GetUnitTypeName(int index) const;     // "" out of range
    int GetRaceCount(int race) const;                 // 0 out of range
    void CountRace(int race);                         // nothing out of range
    void ClearMissionUnitObjects() { missionUnitObjects.clear(); }
    void SetLiveCapture(bool on) { liveCapture = on; }

    // Record "Mission"; its keys need the state content.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    bool biggerCapsule = false;
    int deploymentAreaId = -1;
    int deploymentPointIndex = -1;
    int missionPhase = 0;
    int id = -1;
    bool shown = false;
    bool missionDone = false;
    SceneNode* marker = nullptr;   // the globe scene's
    float markerPlacement[16] = {};
    int geoPointId = -1;
    int locationId = -1;
    olk::CAString templateName;
    int missionOrigin = 32;
    int missionStoryOrigin = 32;
    int missionObjective = MISSION_OBJECTIVE_ELIM;
    int envirType = 0;
    int territoryMission = 4;
    int announceKind = 0;
    int dayTime = 1;
    std::vector<std::vector<int>> sideTallies;
    bool liveCapture = false;
    std::vector<SMissionVariant> variants;
    std::vector<CStratUnit*> missionUnitObjects;   // made for the phases; the barracks owns them
    std::vector<int> missionUnits;
    int eventId = -1;
    bool isStoryMission = false;
    int lifeTime = -1;
    bool forceExpiry = false;
    int gamePhase = 0;
    bool isFirstCyborgMission = false;
    bool isFirstPsionicMission = false;
    bool isSecondMission = false;
    bool isFirstCultistMission = false;
    bool isCultistsMentionWargotsMission = false;
    bool isVisible = true;
    int briefingOption = -1;
    int briefingTextSplitPart = -1;
    SPowerBalance powerBalance;
    SAISquadsInfo aiSquadsInfo;
    std::unique_ptr<STutorialMissionUnits> tutorialMissionUnits;
    std::vector<int> playerUnitsRaces = std::vector<int>(RACE_SLOTS, 0);
    bool playerVictory = false;
    std::vector<std::pair<std::string, int>> unitTypeCounts;

private:
    const CMissionTemplateRecord* m_template = nullptr;   // the configuration's
};
