/*
 * Moves soldiers in and out of a fixed row of slots and keeps each soldier's active-squad mark in
 * step. Slots hold plain pointers, so pointers cannot go into a save as they are. StoreUnitIds
 * turns them into ids before saving, and ClearSlots empties them after loading.
 */
#include "game/strat/CSquad.h"

#include "game/items/CInventory.h"
#include "game/records/strat/RecordKeys.h"
#include "game/strat/CCharacter.h"
#include "game/strat/CStratUnit.h"

#include <algorithm>

CSquad::CSquad() : slots(SLOT_COUNT, nullptr) {}

CSquad::~CSquad() = default;

bool CSquad::PutUnit(CStratUnit* unit, int slot)
{
    // -1 is the only negative slot accepted; it asks for the first empty one.
    if (!unit || slot < -1 || slot >= int(slots.size()))
        return false;
    if (slot == -1) {
        const auto empty = std::find(slots.begin(), slots.end(), nullptr);
        if (empty == slots.end())
            return false;
        slot = int(empty - slots.begin());
    }
    unit->isInActiveSquad = true;
    slots[size_t(slot)] = unit;
    return true;
}

CStratUnit* CSquad::TakeUnit(int slot)
{
    if (slot < 0 || slot >= int(slots.size()))
        return nullptr;
    CStratUnit* unit = slots[size_t(slot)];
    slots[size_t(slot)] = nullptr;
    if (unit)
        unit->isInActiveSquad = false;
    return unit;
}

CStratUnit* CSquad::GetUnit(int slot) const
{
    return slot >= 0 && slot < int(slots.size()) ? slots[size_t(slot)] : nullptr;
}

void CSquad::StoreUnitIds(int mask)
{
    if (mask != lsmState)
        return;
    slotIds.clear();
    for (const CStratUnit* unit : slots)
        slotIds.push_back(unit ? unit->id : -1);
}

void CSquad::ClearSlots(int mask)
{
    // With own units the slots already hold the soldiers just read, so emptying them would lose
    // the squad.
    if (mask != lsmState || ownUnits)
        return;
    slots.assign(SLOT_COUNT, nullptr);
}
