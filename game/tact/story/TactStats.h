#pragma once

// The mission's statistics for the soldiers' careers and the debriefing: who took whom out of
// action, spotted, hit and missed whom, the squad's damage and equipment at the start, the
// survivors, and at the end the experience earned, the equipment gained and the texts the
// debriefing shows. Units report their events during play; the objectives start the statistics
// with a phase and evaluate them when the mission ends. Its saved record "TactStats" holds only
// state (content mask 2).
//
// Units are named by their tactical ids. What the statistics ask of the units, their soldiers and
// inventories, and of the mission goes through CTactStatsWorld, whose defaults answer "none" (the
// game installs its own, CTactGameStatsWorld). The experience, game-phase and constant tables come
// from the game's configuration when there is one.
// At most seven player squad members are followed (the start lists); the rest are not recorded.
// Main thread.

#include "olk/CAString.h"

#include <array>
#include <cstdint>
#include <vector>

class CGameConfigDB;
class CMDSStream;

// Record "UnitPair": the acting unit and the unit acted upon.
struct UnitPair
{
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    CMDSStream* stream = nullptr;
    int32_t sourceId = -1;
    int32_t destId = -1;
};

// Record "MissionSurvived".
struct MissionSurvived
{
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    CMDSStream* stream = nullptr;
    int32_t unitId = -1;
    int32_t gamePhase = 0;
};

// Record "SItemTemplateAndCount": an equipment template name and a count.
struct SItemTemplateAndCount
{
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    CMDSStream* stream = nullptr;
    olk::CAString itemTemplate;
    int32_t count = 0;
};

class CTactStatsWorld
{
public:
    virtual ~CTactStatsWorld() = default;

    // The unit manager's units in list order.
    virtual std::vector<int> GetUnits() const { return {}; }
    virtual bool UnitExists(int unitId) const { (void)unitId; return false; }
    // The unit's dead flag, and its soldier's health state (0, 1 able, 2 out of action, 3 dead).
    virtual bool IsDead(int unitId) const { (void)unitId; return true; }
    virtual int GetHealthState(int unitId) const { (void)unitId; return 3; }
    virtual bool IsPlaced(int unitId) const { (void)unitId; return false; }
    virtual bool IsPlayerSquadMember(int unitId) const { (void)unitId; return false; }
    virtual bool IsPlayerControlled(int unitId) const { (void)unitId; return false; }
    virtual bool IsHostileToPlayer(int unitId) const { (void)unitId; return false; }
    virtual bool AreHostile(int a, int b) const { (void)a, (void)b; return false; }
    virtual bool IsDrone(int unitId) const { (void)unitId; return false; }
    virtual int GetLevel(int unitId) const { (void)unitId; return 0; }
    virtual olk::CAString GetName(int unitId) const { (void)unitId; return olk::CAString(); }
    virtual int GetHitPoints(int unitId) const { (void)unitId; return 0; }
    virtual int GetMaxHitPoints(int unitId) const { (void)unitId; return 0; }
    // The first damage layer of the soldier's health.
    virtual int GetDamage(int unitId) const { (void)unitId; return 0; }
    // The soldier's healing time with factor 1.0, in hours.
    virtual int GetHealingHours(int unitId) const { (void)unitId; return 0; }

    virtual void AddInjuries(int unitId, int amount) { (void)unitId, (void)amount; }
    // Experience added and the level recomputed.
    virtual void AddExperience(int unitId, int amount) { (void)unitId, (void)amount; }
    enum Career { CAREER_HIT, CAREER_MISS, CAREER_ENEMY_KILL };
    virtual void CountCareer(int unitId, int counter) { (void)unitId, (void)counter; }

    // The unit's equipment (slot items with what is inside them) as names and counts, and the
    // research its items unlock.
    virtual void CollectEquipment(int unitId, std::vector<SItemTemplateAndCount>& out) const
    {
        (void)unitId, (void)out;
    }
    virtual void UnlockEquipmentResearch(int unitId) { (void)unitId; }
    virtual void CollectGroundItems(std::vector<SItemTemplateAndCount>& out) const { (void)out; }
    // The armour sub-race name of the unit's soldier; empty when none.
    virtual olk::CAString GetArmourName(int unitId) const { (void)unitId; return olk::CAString(); }

    // The mission's list of collected items, and its game phase.
    virtual void ClearCollectedItems() {}
    virtual void AddCollectedItem(const char* name, int count) { (void)name, (void)count; }
    virtual int GetMissionGamePhase() const { return 0; }
    // The player's difficulty level, 0..3.
    virtual int GetDifficulty() const { return 1; }
    // The pack size of an equipment record (ammunition); 0 for none.
    virtual int GetPackSize(const char* itemTemplate) const { (void)itemTemplate; return 0; }
};

class TactStats
{
public:
    static constexpr int SQUAD_SLOTS = 7;

    TactStats() = default;
    virtual ~TactStats() = default;

    void SetWorld(CTactStatsWorld* world) { m_world = world; }
    // The configuration the tables come from (null: the game's).
    void SetConfig(const CGameConfigDB* config) { m_config = config; }

    // Record "TactStats", state content only.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    void RegisterIncapacitation(int source, int target);
    void RegisterSpotted(int source, int target);
    void RegisterShot(int shooter, int target, bool missed);
    // An unhurt unit wounded by another's shot. Kept for the running mission only: the saved
    // record has no list of wounds.
    void RegisterWound(int source, int target);

    void ResetMission();
    void StoreStartEquipment();
    int ComputeExperience(bool victory) const;
    void Evaluate(bool victory);
    void EndMission(bool flag);

    // --- the debriefing's texts -----------------------------------------------------------------
    olk::CAString GetEnemiesOutText() const;
    olk::CAString GetLossesText() const;
    olk::CAString GetExperienceText() const;
    olk::CAString GetShotsText() const;
    olk::CAString GetShotPercentageText() const;
    olk::CAString GetBestShotText() const;
    olk::CAString GetMostWoundedText() const;
    olk::CAString GetHealingText() const;
    olk::CAString GetInjuriesText() const;
    // The count of new-equipment entry i: packs for equipment with a pack size.
    olk::CAString GetNewEquipCountText(int index) const;

    CMDSStream* stream = nullptr;
    std::vector<UnitPair> unitIncapUnitList;
    std::vector<UnitPair> unitSpottedUnitList;
    std::vector<UnitPair> unitShootHitList;
    std::vector<UnitPair> unitShootMissList;
    std::vector<UnitPair> unitWoundList;   // not saved
    std::vector<MissionSurvived> missionSurvivedList;
    int32_t totalExperience = 0;
    std::array<std::vector<SItemTemplateAndCount>, SQUAD_SLOTS> squadEquipOnMissionBegin;
    std::vector<SItemTemplateAndCount> newEquip;
    std::array<int32_t, SQUAD_SLOTS> hpSquadLost{};

private:
    CTactStatsWorld& World() const;
    const CGameConfigDB* Config() const;
    // The player squad members in unit-list order, at most seven (the rest logged once).
    std::vector<int> SquadMembers() const;
    bool Counted(int unitId, bool victory) const;   // fit, or alive after a victory
    bool Alive(int unitId) const;
    int CountedSoldiers(bool victory) const;

    CTactStatsWorld* m_world = nullptr;        // not owned
    const CGameConfigDB* m_config = nullptr;   // not owned
    bool m_lastVictory = false;
};
