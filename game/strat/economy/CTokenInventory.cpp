#include "game/strat/economy/CTokenInventory.h"

#include "game/items/CInventory.h"
#include "game/strat/people/CSquad.h"
#include "game/strat/people/CStratUnit.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int CONTAINER_HUMAN = 2;

}   // namespace

// ---- CTokenInventory -------------------------------------------------------------------------

void CTokenInventory::Clear()
{
    slots.clear();
}

void CTokenInventory::FillFromInventory(CInventory& inventory)
{
    Clear();
    std::vector<CTokenInventorySlot> filled;
    for (const CEquipSlot& slot : inventory.slots) {
        const int kind = slot.type;
        CTokenInventorySlot token;
        token.eLocation = kind;
        const int count = inventory.CountItemsInSlot(kind);
        for (int index = 0; index < count; ++index) {
            InventoryItem* entry = inventory.GetSlotEntry(index, kind);
            if (!entry || !entry->item)
                continue;
            CTokenItem remembered;
            remembered.posX = entry->posX;
            remembered.posY = entry->posY;
            remembered.item = std::make_unique<CItem>(*entry->item);
            const bool firearm = remembered.item->IsFirearm();
            if (firearm)
                token.items.insert(token.items.begin(), std::move(remembered));
            else
                token.items.push_back(std::move(remembered));
        }
        token.stringId = GetSlotName(kind);
        if (inventory.kind == CONTAINER_HUMAN)
            filled.insert(filled.begin(), std::move(token));
        else
            filled.push_back(std::move(token));
    }
    slots = std::move(filled);
}

void CTokenInventory::AddItem(int kind, const CItem* item)
{
    if (!item)
        return;
    int index = FindSlot(kind);
    if (index < 0) {
        CTokenInventorySlot created;
        created.eLocation = kind;
        created.stringId = GetSlotName(kind);
        slots.push_back(std::move(created));
        index = int(slots.size()) - 1;
    }
    CTokenInventorySlot& slot = slots[size_t(index)];
    if (!slot.items.empty())
        slot.items.erase(slot.items.begin());
    CTokenItem remembered;
    remembered.posX = 0;
    remembered.posY = 0;
    remembered.item = std::make_unique<CItem>(*item);
    slot.items.push_back(std::move(remembered));
}

int CTokenInventory::FindSlot(int kind) const
{
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].eLocation == kind)
            return int(i);
    return -1;
}

int CTokenInventory::CountItems(int kind) const
{
    const int index = FindSlot(kind);
    return index < 0 ? 0 : int(slots[size_t(index)].items.size());
}

CTokenInventorySlot* CTokenInventory::GetSlotAt(int index)
{
    return index >= 0 && size_t(index) < slots.size() ? &slots[size_t(index)] : nullptr;
}

CTokenItem* CTokenInventory::GetItemEntry(int index, int kind)
{
    const int slot = FindSlot(kind);
    if (slot < 0)
        return nullptr;
    std::vector<CTokenItem>& items = slots[size_t(slot)].items;
    return index >= 0 && size_t(index) < items.size() ? &items[size_t(index)] : nullptr;
}

void CTokenInventory::RemoveItem(int index, int kind)
{
    const int slot = FindSlot(kind);
    if (slot < 0)
        return;
    std::vector<CTokenItem>& items = slots[size_t(slot)].items;
    if (index >= 0 && size_t(index) < items.size())
        items.erase(items.begin() + index);
}

// ---- CTokenInventoryList ---------------------------------------------------------------------

int CTokenInventoryList::FindIndex(int unitId) const
{
    for (size_t i = 0; i < tokenInventoryList.size(); ++i)
        if (tokenInventoryList[i] && tokenInventoryList[i]->unitId == unitId)
            return int(i);
    return -1;
}

CTokenInventory* CTokenInventoryList::Find(int unitId) const
{
    const int index = FindIndex(unitId);
    return index < 0 ? nullptr : tokenInventoryList[size_t(index)].get();
}

// ---- CTokenSquad -----------------------------------------------------------------------------

void CTokenSquad::StoreUnitInventory(const STokenSquadUnit& unit)
{
    std::vector<std::unique_ptr<CTokenInventory>>& list = tokenInventories.tokenInventoryList;
    std::unique_ptr<CTokenInventory> token;
    const int index = tokenInventories.FindIndex(unit.unitId);
    if (index >= 0) {
        token = std::move(list[size_t(index)]);
        list.erase(list.begin() + index);
    } else {
        token = std::make_unique<CTokenInventory>();
    }
    token->Clear();
    token->unitId = unit.unitId;
    if (unit.slotSet)
        token->FillFromInventory(*unit.slotSet);
    list.push_back(std::move(token));
}

void CTokenSquad::StoreUnitInventory(const CStratUnit& soldier)
{
    StoreUnitInventory(STokenSquadUnit{soldier.id, soldier.GetInventory()});
}

void CTokenSquad::StoreUnitItem(const CStratUnit& soldier, int kind, const CItem* item)
{
    StoreUnitItem(soldier.id, kind, item);
}

void CTokenSquad::StoreUnitItem(int unitId, int kind, const CItem* item)
{
    CTokenInventory* token = tokenInventories.Find(unitId);
    if (!token) {
        auto created = std::make_unique<CTokenInventory>();
        created->unitId = unitId;
        token = created.get();
        tokenInventories.tokenInventoryList.push_back(std::move(created));
    }
    token->AddItem(kind, item);
}

int CTokenSquad::StoreSquad(const std::vector<STokenSquadUnit>& units)
{
    tokenInventories.tokenInventoryList.clear();
    if (units.empty())
        return 0;
    if (squadMembers.size() < units.size())
        squadMembers.resize(units.size(), -1);
    for (size_t place = 0; place < units.size(); ++place) {
        const STokenSquadUnit& unit = units[place];
        if (!unit.slotSet) {
            squadMembers[place] = -1;
            continue;
        }
        squadMembers[place] = unit.unitId;
        auto token = std::make_unique<CTokenInventory>();
        token->unitId = unit.unitId;
        token->FillFromInventory(*unit.slotSet);
        tokenInventories.tokenInventoryList.push_back(std::move(token));
    }
    return int(units.size());
}

int CTokenSquad::StoreSquad(const CSquad& squad)
{
    tokenInventories.tokenInventoryList.clear();
    const std::vector<CStratUnit*>& units = squad.slots;
    if (units.empty())
        return 0;
    if (squadMembers.size() < units.size())
        squadMembers.resize(units.size(), -1);
    for (size_t place = 0; place < units.size(); ++place) {
        const CStratUnit* soldier = units[place];
        if (!soldier) {
            squadMembers[place] = -1;
            continue;
        }
        squadMembers[place] = soldier->id;
        auto token = std::make_unique<CTokenInventory>();
        token->unitId = soldier->id;
        if (CInventory* inventory = soldier->GetInventory())
            token->FillFromInventory(*inventory);
        tokenInventories.tokenInventoryList.push_back(std::move(token));
    }
    return int(units.size());
}

void CTokenSquad::SetMember(const CStratUnit& soldier, int place)
{
    SetMember(soldier.id, place);
}

void CTokenSquad::SetMember(int unitId, int place)
{
    if (place >= 0 && size_t(place) < squadMembers.size())
        squadMembers[size_t(place)] = unitId;
}

void CTokenSquad::ClearMember(int place)
{
    SetMember(-1, place);
}

int CTokenSquad::RemoveMember(int unitId, bool deleteToken)
{
    std::replace(squadMembers.begin(), squadMembers.end(), unitId, -1);
    if (!deleteToken)
        return 0;
    const int index = tokenInventories.FindIndex(unitId);
    if (index < 0)
        return -1;
    tokenInventories.tokenInventoryList.erase(tokenInventories.tokenInventoryList.begin() + index);
    return 0;
}

void CTokenSquad::RemoveAllMembers(bool deleteTokens)
{
    for (size_t place = 0; place < squadMembers.size(); ++place)
        if (squadMembers[place] != -1)
            RemoveMember(squadMembers[place], deleteTokens);
}

bool CTokenSquad::IsMember(int unitId) const
{
    return std::find(squadMembers.begin(), squadMembers.end(), unitId) != squadMembers.end();
}
