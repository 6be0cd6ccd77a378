#pragma once

// The item rules of a running mission, owned by the unit manager: whether a player unit may use an
// item as far as research goes (an item or any item attached to it whose technology is neither
// researched nor within reach, or is the unresearchable technology, may not be used), the
// inventory the equipment window carries its dragged item in, and the links to the mission's ground
// and unit managers, bound anew after a load. The round count of a fire mode, which the attack
// order hands to its feasibility test, is reckoned here too. Main thread.

#include <memory>

class CGroundMng;
class CInventory;
class CItem;
class CItemWeapon;
class CResearch;
class CUnitMng;

// Whether the fire mode carries a round value of its own (the item tables' default, -1, is none).
bool HasModeRoundValue(const CItemWeapon& mode);
// The mode's round value multiplied by the round values along the chain of loaded items (a loaded
// item without one counts as 1); at least 1.
int GetModeRoundCount(const CItemWeapon& mode);
// The round count an attack with the item asks about: 1, or the current mode's round count when
// the item has fire modes and its current mode a round value.
int GetAttackRoundCount(const CItem& item);

class CTactItemRules
{
public:
    static constexpr const char* UNRESEARCHABLE = "Unresearchable technology";

    // The inventory is a fresh one of the inventory table's kind 0 (none without configuration).
    explicit CTactItemRules(CUnitMng* owner);
    virtual ~CTactItemRules();
    CTactItemRules(const CTactItemRules&) = delete;
    CTactItemRules& operator=(const CTactItemRules&) = delete;

    // After a load: the mission's ground manager and the unit manager again.
    void Bind(CGroundMng* ground, CUnitMng* owner);
    CUnitMng* GetUnitMng() const { return m_owner; }
    CGroundMng* GetGroundMng() const { return m_ground; }
    CInventory* GetInventory() const { return m_inventory.get(); }

    // The research the test asks (the strategic game's; not owned). Without one, only an item of
    // the unresearchable technology (or holding one) fails.
    void SetResearch(const CResearch* research) { m_research = research; }
    const CResearch* GetResearch() const { return m_research; }
    // True without an item. With research: an item whose technology is not complete fails when its
    // research is not available or is the unresearchable technology; every filled place of a
    // receptacle must pass too (the test stops at the first failure).
    bool IsItemResearched(const CItem* item) const;

private:
    CUnitMng* m_owner = nullptr;
    CGroundMng* m_ground = nullptr;
    const CResearch* m_research = nullptr;
    std::unique_ptr<CInventory> m_inventory;
};
