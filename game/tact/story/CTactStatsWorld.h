#pragma once

// The statistics' view of a running mission: the units of the unit manager with their soldiers
// (health, level, experience, career counters, equipment), the ground items, the mission's list of
// collected items and its game phase, the strategic research and the profile's difficulty. The game
// installs one when it is made; every answer looks the managers up anew, so a missing manager
// answers "none". Main thread.

#include "game/tact/story/TactStats.h"

class CCharacter;
class CGroundInventory;
class CItem;
class CMission;
class CTactGame;
class CTactUnit;
class CUnitMng;

class CTactGameStatsWorld : public CTactStatsWorld
{
public:
    explicit CTactGameStatsWorld(CTactGame& game) : m_game(game) {}

    std::vector<int> GetUnits() const override;
    bool UnitExists(int unitId) const override;
    bool IsDead(int unitId) const override;
    int GetHealthState(int unitId) const override;
    bool IsPlaced(int unitId) const override;
    bool IsPlayerSquadMember(int unitId) const override;
    bool IsPlayerControlled(int unitId) const override;
    bool IsHostileToPlayer(int unitId) const override;
    bool AreHostile(int a, int b) const override;
    bool IsDrone(int unitId) const override;
    int GetLevel(int unitId) const override;
    olk::CAString GetName(int unitId) const override;
    int GetHitPoints(int unitId) const override;
    int GetMaxHitPoints(int unitId) const override;
    int GetDamage(int unitId) const override;
    int GetHealingHours(int unitId) const override;

    void AddInjuries(int unitId, int amount) override;
    void AddExperience(int unitId, int amount) override;
    void CountCareer(int unitId, int counter) override;

    void CollectEquipment(int unitId, std::vector<SItemTemplateAndCount>& out) const override;
    void UnlockEquipmentResearch(int unitId) override;
    void CollectGroundItems(std::vector<SItemTemplateAndCount>& out) const override;
    olk::CAString GetArmourName(int unitId) const override;

    void ClearCollectedItems() override;
    void AddCollectedItem(const char* name, int count) override;
    int GetMissionGamePhase() const override;
    int GetDifficulty() const override;
    int GetPackSize(const char* itemTemplate) const override;

    // The items into the list of names and counts: a present item adds 1, ammunition its rounds
    // (a new entry of one-piece ammunition its pieces).
    static void CollectItems(const std::vector<CItem*>& items, std::vector<SItemTemplateAndCount>& out);

private:
    CUnitMng* Units() const;
    CTactUnit* Unit(int unitId) const;
    CCharacter* Character(int unitId) const;
    CMission* Mission() const;
    CGroundInventory* Ground() const;

    CTactGame& m_game;
};
