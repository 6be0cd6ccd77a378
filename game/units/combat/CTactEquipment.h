#pragma once

// The equipment state of a running mission, owned by the unit manager: the strategic equipment
// state's rules and mouse bag, applied to the squad of the mission. While the tactical equipment
// window is open every move the player makes goes to working copies of the seven squad members'
// inventories and of the ground around each of them, and is recorded as a transaction; nothing in
// the mission changes until Commit, which has the inventory packer plan each member's moves and
// hands them to the unit as equip orders. Revert throws the copies away.
//
// The same object carries out an equip order on a unit's real inventory and the real ground
// (ApplyToReal), and drops or takes back what a unit carries. It also answers whether a player
// unit may use an item as far as research goes, and keeps the links to the mission's ground and
// unit managers, bound anew after a load. The round count of a fire mode, which the attack order
// hands to its feasibility test, is reckoned here too. Failures are false, null or the unchanged
// id; bad transactions (a crafted save) are reported inside a returning report scope. Main thread.

#include "animation/velk/SFieldId.h"
#include "game/items/SEquipTransaction.h"
#include "game/strat/economy/CEquipmentManager.h"

#include <memory>
#include <vector>

class CGroundInventory;
class CGroundMng;
class CInventory;
class CItem;
class CItemWeapon;
class CResearch;
class CStratUnit;
class CTactUnit;
class CUnitMng;

// Whether the fire mode carries a round value of its own (the item tables' default, -1, is none).
bool HasModeRoundValue(const CItemWeapon& mode);
// The mode's round value multiplied by the round values along the chain of loaded items (a loaded
// item without one counts as 1); at least 1.
int GetModeRoundCount(const CItemWeapon& mode);
// The round count an attack with the item asks about: 1, or the current mode's round count when
// the item has fire modes and its current mode a round value.
int GetAttackRoundCount(const CItem& item);

class CTactEquipment : public CEquipmentManager
{
public:
    static constexpr const char* UNRESEARCHABLE = "Unresearchable technology";
    static constexpr int MEMBERS = 7;

    // One squad member while the window is open: the copies the player edits and what they were
    // when editing began, the fields the ground copy covers and the moves recorded on the way.
    struct SMember
    {
        std::unique_ptr<CInventory> working;
        std::unique_ptr<CGroundInventory> gathered;
        std::unique_ptr<CInventory> snapshot;
        std::unique_ptr<CGroundInventory> groundSnapshot;
        std::vector<SFieldId> fields;
        std::vector<SEquipTransaction> transactions;
        bool usePlanned = false;
    };

    // The mouse bag is a fresh inventory of the inventory table's kind 0 when the configuration has
    // one with a "MouseBag" slot, else the base's own.
    explicit CTactEquipment(CUnitMng* owner);
    ~CTactEquipment() override;
    CTactEquipment(const CTactEquipment&) = delete;
    CTactEquipment& operator=(const CTactEquipment&) = delete;

    // After a load: the mission's ground manager and the unit manager again.
    void Bind(CGroundMng* ground, CUnitMng* owner);
    void SetGroundManager(CGroundMng* ground) { m_ground = ground; }
    CUnitMng* GetUnitMng() const { return m_owner; }
    CGroundMng* GetGroundMng() const { return m_ground; }
    CInventory* GetInventory() const { return GetMouse(); }

    // The research the test asks (the strategic game's; not owned). Without one, only an item of
    // the unresearchable technology (or holding one) fails.
    void SetResearch(const CResearch* research) { m_research = research; }
    const CResearch* GetResearch() const { return m_research; }
    // True without an item. The research is the given one, else the linked one: an item whose
    // technology is not complete fails when its research is not available or is the unresearchable
    // technology; every attached item must pass too (the test stops at the first failure). Unlike
    // the strategic test nothing is exempt while a mission runs.
    bool IsItemResearched(const CItem* item, const CResearch* research) const override;
    bool IsItemResearched(const CItem* item) const { return IsItemResearched(item, nullptr); }

    // ---- members ----
    // The active member: the squad slot of the first selected unit; -1 without one.
    int GetActiveSlot() const;
    CStratUnit* GetActiveUnit() const override;
    CInventory* GetActiveUnitInventory() const override;
    CGroundInventory* GetActiveGround() const;
    // The member's copies; null when the slot holds no valid unit or the unit no soldier.
    CInventory* GetMemberInventory(int slot) const;
    CGroundInventory* GetMemberGround(int slot) const;
    const SMember* GetMember(int slot) const
    {
        return slot >= 0 && slot < MEMBERS ? &m_members[slot] : nullptr;
    }
    CStratUnit* GetSlotSoldier(int slot) const;
    // The id of the unit that holds the strategic unit; -1 when none.
    int FindSlotOfStratUnit(int stratUnitId) const;
    // Kind 2: the mouse item; 28: the active member's ground item; 39: none; else the active
    // member's item of that id in that slot.
    CItem* GetItemAt(int kind, int id) const override;
    // The units' models are built again (the argument is not used).
    void AttachUnitModels(int slot);

    // ---- the window ----
    // Pauses the mission, leaves one unit selected and copies every member's inventory and ground.
    void BeginEditing();
    // Plans and hands out each member's moves, then forgets the copies and restores the selection
    // saved in group 0. An item still in the mouse bag goes to the active member's ground first.
    void Commit();
    // Forgets the copies and the item in the mouse bag; restores the selection saved in group 0.
    void Revert();
    void ResetMembers();
    bool IsEditing() const;

    // A move of the active member's: the transaction goes to its copies.
    bool ExecuteTransaction(SEquipTransaction& transaction) override { return ApplyToMember(transaction, -1); }
    // The item of that id in that slot kind goes to the mouse bag; the id is answered.
    int PickUp(int id, int kind);
    // The mouse item goes onto the active member's ground copy.
    bool DropMouseToGround();
    // The weapon's loaded ammunition goes onto the ground copy as count new items; false for a
    // count of 0 or less, or when no ids are left.
    bool Unload(int id, int kind, int ammoId, int count);
    // The first item of the mouse bag, taken out.
    std::unique_ptr<CItem> TakeMouseItem();
    // Slot -1: the active member.
    bool ApplyToMember(SEquipTransaction& transaction, int slot);

    // ---- the units ----
    // An equip order on the unit's real inventory and the real ground: the items dropped are
    // registered on the map. Without showModels (the unit's planned state) they are dropped unseen.
    bool ApplyToReal(SEquipTransaction& transaction, CInventory& inventory, CGroundInventory& ground,
                     const std::vector<SFieldId>& fields, bool showModels = true);
    // The handleable items of the hands, belt and backpack go onto the ground; snapshot becomes a
    // copy of the inventory as it was.
    void DropCarriedItems(CInventory& inventory, CGroundInventory& ground, std::unique_ptr<CInventory>& snapshot,
                          const std::vector<SFieldId>& fields);
    // What DropCarriedItems dropped and still lies on the ground goes back to its recorded place;
    // the snapshot is deleted.
    void TakeBackCarriedItems(CInventory& inventory, CGroundInventory& ground, std::unique_ptr<CInventory>& snapshot,
                              const std::vector<SFieldId>& fields);

    // The equipment record's sort code is not "None" and its use technology not "Unusable handling".
    static bool IsHandleable(const CItem& item);

private:
    CTactUnit* SlotUnit(int slot) const;
    // The soldier whose real or planned inventory it is; null when no unit's.
    CStratUnit* SoldierOf(const CInventory& inventory) const;
    bool ApplyToCopies(SEquipTransaction& t, int slot);
    bool QuickMove(SEquipTransaction& t, CInventory& inventory, CGroundInventory& ground,
                   const std::vector<SFieldId>& fields, bool real);
    bool ApplyEntry(SEquipTransaction& t, SMember& member);

    CUnitMng* m_owner = nullptr;
    CGroundMng* m_ground = nullptr;
    const CResearch* m_research = nullptr;
    SMember m_members[MEMBERS];
    // The member whose copies a transaction is applied to right now (its soldier is asked).
    int m_applying = -1;
};

// The container of the seven squad slots that the tactical equipment screens show, with its links to
// the ground and unit managers, is this state.
using CSquadContainer = CTactEquipment;
