#pragma once

// A squad: the seven slots of soldiers that go on a mission. In the barracks the slots point to
// soldiers of the barracks' unit list and the squad owns none of them; a squad read from a squad
// file owns the soldiers it read (the own-units flag is set before such a read). Main thread.

#include <memory>
#include <vector>

class CMDSStream;
class CStratUnit;

class CSquad
{
public:
    static constexpr int SLOT_COUNT = 7;

    CSquad();
    ~CSquad();
    CSquad(const CSquad&) = delete;
    CSquad& operator=(const CSquad&) = delete;

    // Puts the soldier into the slot (-1: the first empty one) and marks him as in the active
    // squad. False for a slot outside the list, without a free slot or without a soldier.
    bool PutUnit(CStratUnit* unit, int slot);
    // Empties the slot and clears the soldier's active-squad mark; the soldier (null for an empty
    // slot or one outside the list). A soldier the squad read stays owned by the squad.
    CStratUnit* TakeUnit(int slot);
    CStratUnit* GetUnit(int slot) const;   // null for an empty slot or one outside the list

    // Pre-save hook: with the mask exactly game state, the slot ids become each slot's soldier id
    // (-1 for an empty slot).
    void StoreUnitIds(int mask);
    // Post-load hook: with the mask exactly game state and the flag clear, all seven slots become
    // empty; the slot ids stay for the barracks to link its soldiers by.
    void ClearSlots(int mask);

    // Record "Squad": game state only. The one key "units" is an array of the slot ids, or with
    // the own-units flag a pointer array of whole soldiers. A failed read leaves the slots as they
    // were.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int slotCount = 0;                   // the mission slots the squad may fill
    std::vector<CStratUnit*> slots;      // SLOT_COUNT entries; null for an empty slot
    std::vector<int> slotIds;            // the soldier ids written in the id form
    bool ownUnits = false;               // not saved: the soldiers are written whole
    std::vector<std::unique_ptr<CStratUnit>> ownedUnits;   // the soldiers read in the owning form
};
