#pragma once

// A squad: the seven slots of soldiers that go on a mission, of which the first slotCount are in
// use. In the barracks the slots point to soldiers of the barracks' unit list and the squad owns
// none of them; a squad read from a squad file owns the soldiers it read (the own-units flag is set
// before such a read). The slot operations see only the slots in use: a slot at or beyond
// slotCount counts as outside and answers null, -1 or false. Main thread.

#include <array>
#include <memory>
#include <vector>

class CMDSStream;
class CStratUnit;

// A slot's marker colour, each channel 0..1.
struct SSlotColour
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
};

class CSquad
{
public:
    static constexpr int SLOT_COUNT = 7;
    using ColourPair = std::array<SSlotColour, 2>;

    CSquad();
    ~CSquad();
    CSquad(const CSquad&) = delete;
    CSquad& operator=(const CSquad&) = delete;

    int GetSlotCount() const { return slotCount; }
    void SetSlotCount(int n) { slotCount = n; }
    const ColourPair* GetSlotColour(int slot) const;   // null outside the slots in use

    // Puts the soldier into the slot (-1: the first empty one) and marks him as in the active
    // squad. False for a slot outside, without a free slot, without a soldier or for a soldier
    // who already holds another slot.
    bool SetUnit(CStratUnit* unit, int slot);
    // Empties the slot and clears the soldier's active-squad mark; the soldier (null for an empty
    // slot or one outside). A soldier the squad read stays owned by the squad.
    CStratUnit* RemoveAt(int slot);
    CStratUnit* GetUnit(int slot) const;   // null for an empty slot or one outside
    int FirstFreeSlot() const;             // -1 when every slot in use is taken
    bool IsEmpty() const;
    bool IsFull() const;
    int FindSlotById(int id) const;        // -1 when no slot in use holds that soldier
    // Empties the r-th occupied slot (slot order, r drawn from one generator that every squad's
    // call shares, seeded with 1 on its first use) and hands its soldier over to the caller; null when every slot is
    // empty. Only a squad that owns its soldiers hands one out: any other answers null as it is.
    std::unique_ptr<CStratUnit> TakeRandomUnit();
    // The shared generator back at its first use, as in a fresh process: a game started again in
    // the same process hands out the same soldiers as the first.
    static void ResetTakeRandomUnit();
    // Deletes the owned soldiers and empties every slot.
    void DeleteUnits();
    void ClearTacticalLinks();
    // Empties all seven slots, whatever slotCount says, clearing each soldier's mark.
    void ClearAllSlots();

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
    // The record as a whole file (load 13, save 14) with the content mask; the record's code, -1
    // when the file cannot be opened or written. Read inside the returning report scope.
    int SaveToFile(const char* fileName, int mask);
    int LoadFromFile(const char* fileName, int mask);

    int slotCount = SLOT_COUNT;          // the mission slots the squad may fill
    std::vector<CStratUnit*> slots;      // SLOT_COUNT entries; null for an empty slot
    std::vector<int> slotIds;            // the soldier ids written in the id form
    bool ownUnits = false;               // not saved: the soldiers are written whole
    std::vector<std::unique_ptr<CStratUnit>> ownedUnits;   // the soldiers read in the owning form
    std::array<ColourPair, SLOT_COUNT> slotColours;

private:
    bool InUse(int slot) const { return slot >= 0 && slot < slotCount && slot < int(slots.size()); }
};
