#include "game/strat/people/CSquad.h"

#include "game/items/CInventory.h"
#include "game/records/strat/RecordKeys.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "libvorrel/core/math/CRandomGenerator.h"
#include "olk/CVirtualFileSystem.h"
#include "olk/LogFacility.h"

#include <algorithm>

namespace {

// The marker colours of the seven slots as 0..255 values; both colours of a slot are the same.
constexpr int SLOT_RGB[CSquad::SLOT_COUNT][3] = {
    {254, 152, 19}, {253, 227, 51}, {97, 255, 89}, {65, 248, 228}, {60, 175, 255}, {233, 76, 252}, {255, 50, 98}};

}   // namespace

CSquad::CSquad() : slots(SLOT_COUNT, nullptr)
{
    for (int i = 0; i < SLOT_COUNT; ++i) {
        SSlotColour colour;
        colour.r = float(SLOT_RGB[i][0]) / 255.0f;
        colour.g = float(SLOT_RGB[i][1]) / 255.0f;
        colour.b = float(SLOT_RGB[i][2]) / 255.0f;
        colour.a = 1.0f;
        slotColours[size_t(i)] = {colour, colour};
    }
}

CSquad::~CSquad() = default;

const CSquad::ColourPair* CSquad::GetSlotColour(int slot) const
{
    return InUse(slot) && slot < SLOT_COUNT ? &slotColours[size_t(slot)] : nullptr;
}

bool CSquad::SetUnit(CStratUnit* unit, int slot)
{
    if (!unit)
        return false;
    if (slot == -1)
        slot = FirstFreeSlot();
    if (!InUse(slot))
        return false;
    // One soldier holds one slot: a second one would outlive his deletion as a stale pointer.
    for (size_t other = 0; other < slots.size(); ++other)
        if (slots[other] == unit && int(other) != slot)
            return false;
    unit->isInActiveSquad = true;
    slots[size_t(slot)] = unit;
    return true;
}

CStratUnit* CSquad::RemoveAt(int slot)
{
    if (!InUse(slot))
        return nullptr;
    CStratUnit* unit = slots[size_t(slot)];
    slots[size_t(slot)] = nullptr;
    if (unit)
        unit->isInActiveSquad = false;
    return unit;
}

CStratUnit* CSquad::GetUnit(int slot) const
{
    return InUse(slot) ? slots[size_t(slot)] : nullptr;
}

int CSquad::FirstFreeSlot() const
{
    for (int slot = 0; InUse(slot); ++slot)
        if (!slots[size_t(slot)])
            return slot;
    return -1;
}

bool CSquad::IsEmpty() const
{
    for (int slot = 0; InUse(slot); ++slot)
        if (slots[size_t(slot)])
            return false;
    return true;
}

bool CSquad::IsFull() const
{
    return FirstFreeSlot() == -1;
}

int CSquad::FindSlotById(int id) const
{
    for (int slot = 0; InUse(slot); ++slot)
        if (slots[size_t(slot)] && slots[size_t(slot)]->id == id)
            return slot;
    return -1;
}

namespace {

// One generator for TakeRandomUnit, whatever squad asks: squads read afresh from one file hand out
// different soldiers in turn.
int32_t s_takeRandomState = 1;

} // namespace

void CSquad::ResetTakeRandomUnit()
{
    s_takeRandomState = 1;
}

std::unique_ptr<CStratUnit> CSquad::TakeRandomUnit()
{
    // Only the soldiers the squad owns can be handed over.
    if (!ownUnits)
        return nullptr;
    int occupied = 0;
    for (int slot = 0; InUse(slot); ++slot)
        if (slots[size_t(slot)])
            ++occupied;
    if (occupied == 0)
        return nullptr;
    int pick = CRandomGenerator::GetRandom(s_takeRandomState, occupied);
    for (int slot = 0; InUse(slot); ++slot) {
        if (!slots[size_t(slot)] || pick-- > 0)
            continue;
        CStratUnit* unit = RemoveAt(slot);
        for (std::unique_ptr<CStratUnit>& owned : ownedUnits)
            if (owned.get() == unit)
                return std::move(owned);
        return nullptr;
    }
    return nullptr;
}

void CSquad::DeleteUnits()
{
    ClearAllSlots();
    ownedUnits.clear();
}

void CSquad::ClearTacticalLinks()
{
    for (CStratUnit* unit : slots)
        if (unit)
            unit->SetTacticalUnit(nullptr);
}

void CSquad::ClearAllSlots()
{
    for (CStratUnit*& unit : slots) {
        if (unit)
            unit->isInActiveSquad = false;
        unit = nullptr;
    }
    slots.resize(SLOT_COUNT, nullptr);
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
    if (mask != lsmState || ownUnits)
        return;
    slots.assign(SLOT_COUNT, nullptr);
}

int CSquad::SaveToFile(const char* fileName, int mask)
{
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = fileName;
    return SaveRecordFile(&workingDirectory, path, *this, mask);
}

int CSquad::LoadFromFile(const char* fileName, int mask)
{
    // Squad files come with the game data or a patch over it: a broken one fails the load and
    // leaves the squad as it was instead of ending the game.
    olk::CAssertReturnScope returning;
    olk::CAString path;
    path = fileName;
    return LoadRecordFile(nullptr, path, *this, mask);
}
