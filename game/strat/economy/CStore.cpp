/*
 * Holds items as entries with two counts, one in the store and one shipped, and offers a filtered
 * view of them. Additions funnel into AddItem, which strips loaded ammunition, merges the item
 * into a matching entry or creates one, and marks its kind as stored. The visible list holds
 * positions in items, not ids, so it depends on their order and is recomputed by RebuildVisible
 * when filters change. After a load, RefreshAfterLoad carries the entries' stored marks back to
 * the equipment records and rebuilds that view.
 */
#include "game/strat/economy/CStore.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/tables/TutorialList.h"
#include "game/items/CInventory.h"
#include "game/items/CItemModifier.h"
#include "game/items/Equipment.h"
#include "game/items/ItemServices.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// COUNT_BOTH is not symmetrical: GetCount sums the two counts and ClearCount zeroes both, but
// AddCount and SetCount touch the store count alone, and TakeCount drains the store before the
// shipment.
constexpr int COUNT_STORE = 1;
constexpr int COUNT_SHIPPED = 2;
constexpr int COUNT_BOTH = 3;

constexpr int CATEGORY_IMPLANT = 16;
constexpr int CATEGORY_PSI_DRESS = 21;

int SaturatingProduct(int a, int b)
{
    // Multiplying in 64 bits keeps the product exact until it is clamped, since signed int
    // overflow would be undefined.
    const long long product = (long long)a * b;
    return int(std::clamp<long long>(product, INT_MIN, INT_MAX));
}

// Pieces of one-piece ammunition for a count of rounds, rounded up; a record without a positive
// quantity counts rounds as pieces.
int RoundsToPieces(int rounds, int quantity)
{
    if (quantity <= 0)
        return rounds;
    // With a quantity of 30, 31 rounds give (31 + 29) / 30 = 2 pieces and 30 rounds give 1. Zero
    // or negative counts use plain division, which truncates towards zero.
    return rounds > 0 ? int(((long long)rounds + quantity - 1) / quantity) : rounds / quantity;
}

CTutorialList* Tutorials()
{
    return g_GameConfigDB ? &g_GameConfigDB->tutorialList : nullptr;
}

}   // namespace

// ---- CStoreItem ------------------------------------------------------------------------------

CStoreItem::CStoreItem(const CItem& item) : CItem(item)
{
    // A kind already marked as stored passes its mark to the new entry; an item without a
    // definition starts unmarked.
    wasStored = item.definition && item.definition->wasStored;
}

void CStoreItem::ClearCount(int kind)
{
    if (kind == COUNT_STORE || kind == COUNT_BOTH)
        count = 0;
    if (kind == COUNT_SHIPPED || kind == COUNT_BOTH)
        shipped = 0;
}

void CStoreItem::AddCount(int kind, int n)
{
    if (kind == COUNT_STORE || kind == COUNT_BOTH)
        count += n;
    else if (kind == COUNT_SHIPPED)
        shipped += n;
}

// Returns how many were really taken, which may be less than n. An unknown kind or a non-positive
// n takes nothing.
int CStoreItem::TakeCount(int kind, int n)
{
    if (n <= 0)
        return 0;
    if (kind == COUNT_STORE) {
        // The inner max keeps the upper bound at 0 or more, as std::clamp requires, so a negative
        // count yields 0 and stays unchanged.
        const int taken = std::clamp(n, 0, std::max(count, 0));
        count -= taken;
        return taken;
    }
    if (kind == COUNT_SHIPPED) {
        const int taken = std::clamp(n, 0, std::max(shipped, 0));
        shipped -= taken;
        return taken;
    }
    if (kind == COUNT_BOTH) {
        // With 3 in store and 4 shipped, taking 5 removes all 3 from the store, then 2 from the
        // shipment. If the store covers everything, the second call gets 0 and returns at once.
        const int fromStore = TakeCount(COUNT_STORE, n);
        return fromStore + TakeCount(COUNT_SHIPPED, n - fromStore);
    }
    return 0;
}

void CStoreItem::SetCount(int kind, int n)
{
    if (kind == COUNT_STORE || kind == COUNT_BOTH)
        count = n;
    else if (kind == COUNT_SHIPPED)
        shipped = n;
}

int CStoreItem::GetCount(int kind) const
{
    switch (kind) {
    case COUNT_STORE:
        return count;
    case COUNT_SHIPPED:
        return shipped;
    case COUNT_BOTH:
        return int(std::clamp<long long>((long long)count + shipped, INT_MIN, INT_MAX));
    default:
        return 0;
    }
}

void CStoreItem::ShipAll(bool toShip)
{
    if (toShip) {
        shipped += count;
        count = 0;
    } else {
        count += shipped;
        shipped = 0;
    }
}

// One-piece ammunition is counted in rounds but shown in pieces; the counts themselves stay
// untouched. For COUNT_BOTH the shipped number comes first, and an unknown kind leaves the text
// empty.
void CStoreItem::BuildCountText(int kind)
{
    int inStore = count;
    int onShip = shipped;
    if (IsAmmo() && ammoState.IsOnePiece()) {
        const int quantity = ammoState.GetQuantity();
        inStore = RoundsToPieces(inStore, quantity);
        onShip = RoundsToPieces(onShip, quantity);
    }
    olk::CWString text;
    const char16_t* itemName = name.GetText().c_str();
    if (kind == COUNT_STORE)
        text.Format(u"%s (%d)", itemName, inStore);
    else if (kind == COUNT_SHIPPED)
        text.Format(u"%s (%d)", itemName, onShip);
    else if (kind == COUNT_BOTH)
        text.Format(u"%s (%d/%d)", itemName, onShip, inStore);
    if (!displayText)
        displayText = std::make_unique<olk::CLocString>();
    displayText->SetText(text);
}

// ---- CStore: adding --------------------------------------------------------------------------

int CStore::AddItem(std::unique_ptr<CItem> item, int n)
{
    if (!item)
        return -1;
    // Rounds are no part of the comparison, and an entry keeps no loaded ammunition: what is
    // loaded goes into the store as its own entry, so that a loaded weapon handed in loses none.
    while (std::unique_ptr<CItem> loaded = item->Unload()) {
        // Each of the n copies carries the same load: a weapon with 12 rounds added 3 times brings
        // in 36 rounds. With n at 0 or below the item is still emptied, but its load is not added.
        const int rounds = loaded->IsAmmo() ? loaded->ammoState.rounds : 1;
        if (n > 0)
            AddItem(std::move(loaded), SaturatingProduct(rounds, n));
    }
    item->InvalidateDisplayText();

    // Entries whose count has dropped to 0 match too, so a returning item gets its old entry and
    // id back.
    CStoreItem* entry = FindMatching(*item, false, false);
    if (entry) {
        entry->AddCount(countKind, n);
    } else {
        auto created = std::make_unique<CStoreItem>(*item);
        created->ClearCount(COUNT_BOTH);
        created->AddCount(countKind, n);
        // The counter is raised before use and is not lowered in this code, so an id is not handed
        // out twice when entries go away.
        lastUniqStoreItemId += 1;
        created->storeItemId = lastUniqStoreItemId;
        created->tagId = lastUniqStoreItemId;
        entry = created.get();
        items.push_back(std::move(created));
        // The view stores the position of the entry just appended, hence size minus one after the
        // push.
        visible.push_back(int(items.size()) - 1);
    }
    if (n > 0)
        RaiseTutorials(*item);
    // The entry was built as a copy, so the handed-in item can go now, but not before
    // RaiseTutorials has read it.
    item.reset();

    Equipment* record = entry->GetRecord();
    // Only a positive addition of a kind not yet marked goes further. The mark is set on the
    // record found by name and also on the entry, because MarkStoredKinds later restores the
    // records from the entries.
    if (n <= 0 || !record || record->wasStored)
        return entry->storeItemId;
    if (Equipment* named = itemsvc::FindEquipment(record->name.c_str()))
        named->wasStored = true;
    entry->wasStored = true;
    return entry->storeItemId;
}

int CStore::AddItemFromRecord(Equipment* record, int n)
{
    if (!record)
        return -1;
    int xSize = 0;
    int ySize = 0;
    // A failed lookup counts as size 0, whatever it left in the two variables, so the halves
    // passed on are 0 as well.
    if (!itemsvc::GetShapeSize(record->shape, xSize, ySize))
        xSize = ySize = 0;
    return AddItem(std::make_unique<CStoreItem>(record, xSize / 2, ySize / 2), n);
}

int CStore::AddItemByName(const char* name, int n)
{
    Equipment* record = itemsvc::FindEquipment(name ? name : "");
    return record ? AddItemFromRecord(record, n) : -1;
}

int CStore::AddReturnedItem(std::unique_ptr<CItem> item)
{
    if (!item)
        return -1;
    // Ammunition returns by its remaining rounds, so a part-used pack of 17 adds 17. An empty one
    // adds 0, which can still create an entry but raises no tutorial and sets no stored mark.
    const int n = item->IsAmmo() ? item->ammoState.rounds : 1;
    return AddItem(std::move(item), n);
}

void CStore::RaiseTutorials(const CItem& item) const
{
    CTutorialList* tutorials = Tutorials();
    if (!tutorials)
        return;
    const Equipment* record = item.GetRecord();
    const int category = record ? record->category : -1;
    // The two arrays run in parallel: raise[i] decides on topics[i], so the order of one must
    // follow the other. Topics already processed are not triggered again.
    const bool raise[] = {item.IsReceptacle(), category == CATEGORY_IMPLANT, item.IsDroneBody(),
                          category == CATEGORY_PSI_DRESS};
    const int topics[] = {6, 7, 9, 8};
    for (int i = 0; i < 4; ++i)
        if (raise[i] && tutorials->IsValidIndex(topics[i]) && !tutorials->IsProcessed(topics[i]))
            tutorials->Trigger(topics[i]);
}

// ---- CStore: finding -------------------------------------------------------------------------

CStoreItem* CStore::FindMatching(const CItem& item, bool deep, bool needsCount) const
{
    for (const std::unique_ptr<CStoreItem>& entry : items)
        if (entry && entry->SameForStore(item, deep) && (!needsCount || entry->GetCount(countKind) >= 1))
            return entry.get();
    return nullptr;
}

// When nothing matches, index becomes the number of entries, one past the last valid position.
CStoreItem* CStore::FindById(int storeItemId, int& index) const
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] && items[i]->storeItemId == storeItemId) {
            index = int(i);
            return items[i].get();
        }
    index = int(items.size());
    return nullptr;
}

CStoreItem* CStore::FindByTemplateName(const char* name) const
{
    const char* wanted = name ? name : "";
    for (const std::unique_ptr<CStoreItem>& entry : items)
        if (entry && std::strcmp(entry->definitionName.c_str(), wanted) == 0)
            return entry.get();
    return nullptr;
}

// Counts entries, not pieces: two differing entries of the same record with 5 pieces each give 2.
// Entries with nothing stored or shipped are left out.
int CStore::CountEntriesOf(const Equipment* record) const
{
    if (!record)
        return 0;
    int found = 0;
    for (const std::unique_ptr<CStoreItem>& entry : items)
        if (entry && entry->GetRecord() == record && entry->GetCount(COUNT_BOTH) > 0)
            ++found;
    return found;
}

CStoreItem* CStore::GetVisible(int index) const
{
    if (index < 0 || size_t(index) >= visible.size())
        return nullptr;
    const int entry = visible[size_t(index)];
    // The position is checked against items again because the view can be older than the list, for
    // instance after DeleteAllItems, which leaves visible as it is.
    return entry >= 0 && size_t(entry) < items.size() ? items[size_t(entry)].get() : nullptr;
}

// ---- CStore: shipping and stored kinds -------------------------------------------------------

void CStore::ShipAll(bool toShip)
{
    for (const std::unique_ptr<CStoreItem>& entry : items)
        if (entry)
            entry->ShipAll(toShip);
}

float CStore::GetShippedWeight() const
{
    float weight = 0.0f;
    for (const std::unique_ptr<CStoreItem>& entry : items) {
        if (!entry)
            continue;
        int amount = entry->GetCount(COUNT_SHIPPED);
        // Shipped one-piece ammunition is weighed by whole pieces; the integer division drops a
        // remainder, so 59 rounds at 30 a piece weigh as 1.
        if (entry->IsAmmo() && entry->ammoState.IsOnePiece() && entry->ammoState.GetQuantity() > 0)
            amount /= entry->ammoState.GetQuantity();
        weight += entry->GetWeight() * float(amount);
    }
    return weight;
}

void CStore::MarkKindStored(const Equipment* record)
{
    if (!record)
        return;
    if (Equipment* named = itemsvc::FindEquipment(record->name.c_str()))
        named->wasStored = true;
}

void CStore::MarkStoredKinds()
{
    for (const std::unique_ptr<CStoreItem>& entry : items)
        if (entry && entry->wasStored)
            MarkKindStored(entry->GetRecord());
}

void CStore::RefreshAfterLoad()
{
    MarkStoredKinds();
    RebuildVisible();
}

// ---- CStore: filters -------------------------------------------------------------------------

bool CStore::PassesFilters(const CStoreItem& entry) const
{
    // Ammunition skips both filters and is shown whatever target or category is chosen.
    if (entry.IsAmmo())
        return true;
    // The slot filter needs a target as well as at least one listed kind. One fitting kind is
    // enough, either as an addon on addonTarget or as a placement in slotSetTarget.
    if ((slotSetTarget || addonTarget) && !slotFilter.empty()) {
        bool accepted = false;
        for (int kind : slotFilter) {
            // The range test must come before SlotKindNames is indexed.
            if (addonTarget && entry.IsAddon() && kind >= 0 && kind < 40 &&
                addonTarget->CanAttach(SlotKindNames[kind], &entry)) {
                accepted = true;
                break;
            }
            if (slotSetTarget && slotSetTarget->CanPlaceInSlot(&entry, kind)) {
                accepted = true;
                break;
            }
        }
        if (!accepted)
            return false;
    }
    // An addon target switches the category filter off. When the filter is on with an empty list,
    // everything but ammunition is hidden; an entry without a record counts as category -1.
    if (categoryFilterOn && !addonTarget) {
        const int category = entry.GetRecord() ? entry.GetRecord()->category : -1;
        if (std::find(categoryFilter.begin(), categoryFilter.end(), category) == categoryFilter.end())
            return false;
    }
    return true;
}

void CStore::RebuildVisible()
{
    visible.clear();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] && PassesFilters(*items[i]))
            visible.push_back(int(i));
}

// Passing false for rebuild lets a caller add several filters and pay for one rebuild with the
// last.
void CStore::AddSlotFilter(int slotKind, bool rebuild)
{
    slotFilter.push_back(slotKind);
    if (rebuild)
        RebuildVisible();
}

void CStore::ClearTargets(bool rebuild)
{
    slotSetTarget = nullptr;
    addonTarget = nullptr;
    slotFilter.clear();
    if (rebuild)
        RebuildVisible();
}

void CStore::AddCategoryFilter(int category, bool rebuild)
{
    categoryFilter.push_back(category);
    if (rebuild)
        RebuildVisible();
}

void CStore::ClearCategoryFilter(bool rebuild)
{
    categoryFilter.clear();
    if (rebuild)
        RebuildVisible();
}

// Each pair holds the position in items, not in the visible list, and the name. Without clear the
// results are appended, and sorting then covers the earlier pairs too; equal names keep their
// order.
void CStore::ListByCategory(std::vector<std::pair<int, olk::CWString>>& out, int category, bool clear,
                            bool sort) const
{
    if (clear)
        out.clear();
    for (size_t i = 0; i < items.size(); ++i) {
        const CStoreItem* entry = items[i].get();
        if (entry && entry->GetRecord() && entry->GetRecord()->category == category)
            out.emplace_back(int(i), entry->name.GetText());
    }
    if (sort && !out.empty())
        std::stable_sort(out.begin(), out.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
}

// ---- CStore: clearing ------------------------------------------------------------------------

void CStore::DeleteAllItems()
{
    items.clear();
}

// The category filter and the id counter survive, so entries added afterwards continue the
// numbering.
void CStore::Clear()
{
    DeleteAllItems();
    slotSetTarget = nullptr;
    addonTarget = nullptr;
    slotFilter.clear();
}
