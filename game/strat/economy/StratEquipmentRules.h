#pragma once

// The strategic game's item-handling rules, as its equipment manager asks for them: which soldier
// may use an item (his trainings grant every ability it needs), whether the research state allows
// an item, loading firearms with ammunition from the store, keeping the token squads in step with
// a soldier's equipment, and the soldiers of the barracks that the manager re-equips. The loads
// themselves are the game's equipment manager's. Works on the game it is made for (not owned).
// Main thread.

#include "game/strat/economy/CEquipmentManager.h"

class CItem;
class CStoreItem;
class CStratGame;

class StratEquipmentRules : public IEquipmentHead
{
public:
    explicit StratEquipmentRules(CStratGame& game) : m_game(game) {}

    // Every ability the trainings of the soldier's character grant at their reached level.
    bool HasAbility(const CStratUnit& soldier, int ability) override;
    // Researched, or its research known and not "Unresearchable technology"; a receptacle also
    // needs every attached item to pass. An item whose record names no technology passes.
    bool IsTechnologyUsable(const CItem& item) override;
    // Every firearm of the item (the item itself, or what is attached to it, depth first) takes
    // ammunition of its calibre's default kind from the store: one clip of ammunition counted in
    // rounds, else the firearm's capacity. What the load displaces goes back to the store.
    void LoadAmmoFromStore(CItem& item) override;
    bool IsGameSuspended() override;
    // The current token squad remembers the soldier's inventory; a change of an implant slot goes
    // to the other token squads too.
    void RefreshTokenInventory(CStratUnit& soldier, int implantKind) override;
    std::vector<CStratUnit*> GetSoldiers() override;
    bool IsSquadOrCrewMember(const CStratUnit& soldier) override;
    int GetHealthState(const CStratUnit& soldier) override;   // 0 without a character
    void RebuildActiveSquad(const CTokenSquad& squad) override;
    olk::CWString GetAbilityName(int ability) override;
    void ShowMessageDialog(const olk::CWString& body, const olk::CWString& caption, int flags, int kind) override;

    // The store entry of the default ammunition of the firearm's calibre, when it has a count
    // (or with anyCount whatever its count); null without a calibre row or such an entry.
    CStoreItem* FindStoreAmmoFor(const CItem& weapon, bool anyCount);
    // Loads one firearm; false when it is none or the store has no ammunition for it.
    bool LoadFirearmFromStore(CItem& weapon);

private:
    CStratGame& m_game;
};
