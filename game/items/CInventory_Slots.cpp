// The slots of an inventory: the fit rules, placing and removing items on a slot's grid, weights,
// and the renumbering after a save game.

#include "game/items/CInventory.h"

#include "game/items/Equipment.h"
#include "game/items/ItemServices.h"
#include "olk/LogFacility.h"

#include <algorithm>

namespace {

// Item classes (an Equipment record's "equipslot").
enum ItemClass : int
{
    CLASS_HAND = 1,
    CLASS_ARMOUR = 4,
    CLASS_HELMET = 5,
    CLASS_CIRCLET = 6,
    CLASS_COLLAR = 7,
    CLASS_VAMBRACES = 8,
    CLASS_SUIT = 9,
    CLASS_ARM_IMPLANT = 10,
    CLASS_LEG_IMPLANT = 11,
    CLASS_EYE_IMPLANT = 12,
    CLASS_BODY_IMPLANT = 13
};

// Slot kinds bound to one item class, both ways.
struct ClassPair
{
    int slotKind;
    int itemClass;
};
// Each slot kind and each class occurs once, so the table can be read in both directions.
// CLASS_HAND has no row: hand items may enter any slot that is not listed here, subject to the
// other tests in Accepts.
constexpr ClassPair CLASS_PAIRS[] = {
    {SLOT_ARMOR, CLASS_ARMOUR},          {SLOT_HELMET, CLASS_HELMET},
    {SLOT_CIRCLET, CLASS_CIRCLET},       {SLOT_COLLAR, CLASS_COLLAR},
    {SLOT_VAMBRACES, CLASS_VAMBRACES},   {SLOT_UPPER_LIMBS, CLASS_ARM_IMPLANT},
    {SLOT_LOWER_LIMBS, CLASS_LEG_IMPLANT}, {SLOT_EYES, CLASS_EYE_IMPLANT},
    {SLOT_SKELET, CLASS_BODY_IMPLANT},   {SLOT_SUIT, CLASS_SUIT}};

bool HasAmmoPart(const CItem& item)
{
    return item.GetRecord() && item.GetRecord()->ammo;
}

bool HasAddonPart(const CItem& item)
{
    return item.GetRecord() && item.GetRecord()->addon;
}

}   // namespace

// Gives -1 for a class without a row, such as CLASS_HAND.
int PairedSlotKind(int itemClass)
{
    for (const ClassPair& pair : CLASS_PAIRS)
        if (pair.itemClass == itemClass)
            return pair.slotKind;
    return -1;
}

// The ammunition slot gets its single valid square here. A slot whose grid stays empty fails every
// FitsAt test.
CEquipSlot::CEquipSlot(int kind) : type(kind)
{
    if (kind == SLOT_AMMO) {
        grid.resize(1);
        grid[0].squares.resize(1);
        grid[0].squares[0].valid = true;
    }
}

// Judges the kind of item only, never the space; PreparePlacement follows it with FitsAt. A
// helmet, class 5, fails in the belt by the second test of the loop, and a class 1 item fails in
// the helmet slot by the first.
bool CEquipSlot::Accepts(const CItem* item) const
{
    if (!item)
        return false;
    const int itemClass = item->GetSlotClass();
    for (const ClassPair& pair : CLASS_PAIRS) {
        if (type == pair.slotKind && itemClass != pair.itemClass)
            return false;   // the slot takes its class only
        if (itemClass == pair.itemClass && type != pair.slotKind)
            return false;   // the class goes into its slot only
    }
    // An implant slot refuses a second item with the store id of the one it already holds. The
    // range test depends on the order of the slot kinds from SLOT_EYES to SLOT_LOWER_LIMBS.
    if (type >= SLOT_EYES && type <= SLOT_LOWER_LIMBS && !entries.empty() && entries[0].item &&
        entries[0].item->storeItemId == item->storeItemId)
        return false;
    if (type == SLOT_AMMO && !HasAmmoPart(*item))
        return false;
    if (type == SLOT_ADDON && !HasAddonPart(*item))
        return false;
    const olk::CAString& model = item->definitionName;
    if (type == 33 || type == 34)
        return model == "NMS Engines";
    if (type == 35 || type == 36)
        return model == "NMS Control centre";
    if (type == 37 || type == 38)
        return model == "NMS Living quarters" || model == "NMS Stores";
    return true;
}

// The item is taken out of its entry for the offer and put back when the store refuses, so it is
// never lost. On false, the items before it have already gone to the store, while it and those
// behind it remain.
bool CEquipSlot::ReturnAllToStore()
{
    while (!entries.empty()) {
        std::unique_ptr<CItem> item = std::move(entries.front().item);
        if (item && !itemsvc::ReturnToStore(item)) {
            entries.front().item = std::move(item);
            return false;
        }
        entries.erase(entries.begin());
    }
    ClearMarks();
    return true;
}

// First half of a placement: it leaves the result in addX, addY, repTag and loadInto, which
// CommitPlacement then uses. x and y are changed when another position is chosen. With freeOnly
// the item neither loads into an occupant nor displaces one. After false, nothing must be
// committed.
bool CEquipSlot::PreparePlacement(const CItem* item, int& x, int& y, bool freeOnly)
{
    weightDirty = true;
    loadInto = false;
    // These kinds keep no square marks, so the position is always 0, 0 and nothing is displaced.
    if (type == SLOT_MOUSE_BAG || type == SLOT_GROUND || type == SLOT_ADDON) {
        // What the mouse bag still holds belongs to the player: it goes back to the store rather
        // than being destroyed, and without a store the bag keeps it and refuses the new item.
        if (type == SLOT_MOUSE_BAG && !ReturnAllToStore())
            return false;
        x = y = addX = addY = 0;
        repTag = -1;
        return true;
    }
    if (!Accepts(item))
        return false;
    int target = -1;
    if (!freeOnly) {
        // Only the occupant of the square at x, y can become the target; other items under the new
        // item's area merely block it.
        target = OccupantAt(x, y);
        if (target != -1) {
            const InventoryItem* entry = EntryById(target);
            if (entry && entry->item && entry->item->HasFirearmAnywhere() && HasAmmoPart(*item))
                loadInto = true;
        }
    }
    // Loading needs no free squares, since the ammunition disappears into the target.
    if (loadInto) {
        repTag = target;
        addX = addY = 0;
        return true;
    }
    const int w = ItemWidth(*item);
    const int h = ItemHeight(*item);
    // The target's squares count as free because it will be removed. Suppose a 2 by 2 item is
    // dropped with x, y on item 7 and also covers item 9: 7 could be displaced, but 9 blocks the
    // place and the search below takes over.
    if (FitsAt(x, y, w, h, target)) {
        addX = x;
        addY = y;
        repTag = target;
        return true;
    }
    // The search allows no occupant, so an item that ends up here displaces nothing.
    return FindFreePosition(x, y, w, h, -1);
}

// Second half of a placement. The result is what the caller now has to take care of: the displaced
// item, or what loading left over. Null does not prove success, because when the load target has
// vanished the item is still in the caller's pointer.
std::unique_ptr<CItem> CEquipSlot::CommitPlacement(std::unique_ptr<CItem>& item)
{
    if (!item)
        return nullptr;
    weightDirty = true;
    if (loadInto) {
        InventoryItem* entry = repTag == -1 ? nullptr : EntryById(repTag);
        addX = addY = repTag = -1;
        loadInto = false;
        if (!entry || !entry->item)
            return nullptr;   // the target left: the caller keeps the item
        // Remembered before the move, to tell the dropped item from the replaced magazine when
        // Load hands something back.
        CItem* placed = item.get();
        std::unique_ptr<CItem> leftover = entry->item->Load(std::move(item));
        // A spent magazine that the new one replaced may go; the item the player dropped never
        // does, even when it is empty.
        if (leftover && leftover.get() != placed && leftover->IsAmmo() &&
            leftover->GetAmmoState().GetFullRounds() == 0)
            leftover.reset();
        return leftover;
    }
    // The displaced item must go before Append: its removal frees its squares, and done afterwards
    // it would wipe the new item's marks where the two overlap.
    std::unique_ptr<CItem> displaced = repTag == -1 ? nullptr : RemoveById(repTag);
    Append(std::move(item));
    addX = addY = repTag = -1;
    return displaced;
}

// Puts the item at addX, addY without any test; the callers have chosen the place. The squares are
// marked with its tagId, by which OccupantAt finds it again.
void CEquipSlot::Append(std::unique_ptr<CItem> item)
{
    MarkSquares(addX, addY, ItemWidth(*item), ItemHeight(*item), item->tagId);
    InventoryItem entry;
    entry.posX = addX;
    entry.posY = addY;
    entry.item = std::move(item);
    entries.push_back(std::move(entry));
    weightDirty = true;
}

// The copy keeps the original's tagId and is destroyed again when the place is not free.
bool CEquipSlot::PlaceCopyAt(const CItem& item, int x, int y)
{
    std::unique_ptr<CItem> copy = std::make_unique<CItem>(item);
    return PlaceAt(copy, x, y);
}

// Tests the squares but not Accepts. On false the item stays with the caller.
bool CEquipSlot::PlaceAt(std::unique_ptr<CItem>& item, int x, int y)
{
    if (!item || !FitsAt(x, y, ItemWidth(*item), ItemHeight(*item), -1))
        return false;
    addX = x;
    addY = y;
    // With no target and no loading, CommitPlacement can only append, so its result is null and
    // may be dropped.
    repTag = -1;
    loadInto = false;
    CommitPlacement(item);
    return true;
}

// An index out of range gives null, which is how RemoveById handles the -1 of an unknown tag. The
// squares are freed by the item's current size, so width and height must not change while it lies
// in the slot.
std::unique_ptr<CItem> CEquipSlot::RemoveAt(int index)
{
    if (index < 0 || size_t(index) >= entries.size())
        return nullptr;
    InventoryItem& entry = entries[size_t(index)];
    std::unique_ptr<CItem> item = std::move(entry.item);
    if (item)
        MarkSquares(entry.posX, entry.posY, ItemWidth(*item), ItemHeight(*item), -1);
    entries.erase(entries.begin() + index);
    weightDirty = true;
    return item;
}

std::unique_ptr<CItem> CEquipSlot::RemoveFirst()
{
    return RemoveAt(0);
}

std::unique_ptr<CItem> CEquipSlot::RemoveById(int tagId)
{
    return RemoveAt(FindById(tagId));
}

// Destroys the items; DropAll moves them out first, so that only empty entries are left to clear
// here.
void CEquipSlot::DeleteAll()
{
    entries.clear();
    ClearMarks();
    weightDirty = true;
}

void CEquipSlot::DropAll(std::vector<std::unique_ptr<CItem>>& out)
{
    for (InventoryItem& entry : entries)
        if (entry.item)
            out.push_back(std::move(entry.item));
    DeleteAll();
}

int CEquipSlot::FindById(int tagId) const
{
    for (size_t k = 0; k < entries.size(); ++k)
        if (entries[k].item && entries[k].item->tagId == tagId)
            return int(k);
    return -1;
}

InventoryItem* CEquipSlot::EntryById(int tagId)
{
    return GetEntry(FindById(tagId));
}

// The pointer lasts only until entries next grows or shrinks.
InventoryItem* CEquipSlot::GetEntry(int index)
{
    return index >= 0 && size_t(index) < entries.size() ? &entries[size_t(index)] : nullptr;
}

CItem* CEquipSlot::GetItem(int index) const
{
    return index >= 0 && size_t(index) < entries.size() ? entries[size_t(index)].item.get() : nullptr;
}

// -1 stands both for a free square and for a position outside the grid.
int CEquipSlot::OccupantAt(int x, int y) const
{
    if (y < 0 || size_t(y) >= grid.size() || x < 0 || size_t(x) >= grid[size_t(y)].squares.size())
        return -1;
    return grid[size_t(y)].squares[size_t(x)].used;
}

int CEquipSlot::RefreshRepTag()
{
    repTag = OccupantAt(addX, addY);
    return repTag;
}

// True when the whole w by h area lies on valid squares that are free or held by allowedTag.
// Passing -1 allows no occupant.
bool CEquipSlot::FitsAt(int x, int y, int w, int h, int allowedTag) const
{
    if (x < 0 || y < 0 || w < 1 || h < 1)
        return false;
    // Added in 64 bits, so that a huge y or h cannot overflow and pass the test.
    if (int64_t(y) + h > int64_t(grid.size()))
        return false;
    for (int row = y; row < y + h; ++row) {
        const std::vector<SSlotSquare>& squares = grid[size_t(row)].squares;
        // Rows may differ in length, so the width is checked in each one.
        if (int64_t(x) + w > int64_t(squares.size()))
            return false;
        for (int column = x; column < x + w; ++column) {
            const SSlotSquare& square = squares[size_t(column)];
            if (!square.valid || (square.used != -1 && square.used != allowedTag))
                return false;
        }
    }
    return true;
}

// Takes the first fit row by row from the top, left to right within a row. Success also sets the
// pending placement; failure leaves x, y and the members untouched.
bool CEquipSlot::FindFreePosition(int& x, int& y, int w, int h, int allowedTag)
{
    for (size_t row = 0; row < grid.size(); ++row)
        for (size_t column = 0; column < grid[row].squares.size(); ++column)
            if (FitsAt(int(column), int(row), w, h, allowedTag)) {
                x = addX = int(column);
                y = addY = int(row);
                repTag = -1;
                return true;
            }
    return false;
}

// A tag occupies the squares and -1 frees them.
void CEquipSlot::MarkSquares(int x, int y, int w, int h, int value)
{
    if (type == SLOT_MOUSE_BAG || type == SLOT_GROUND || type == SLOT_ADDON)
        return;
    // Only squares inside the grid: a saved position may lie outside it.
    for (int row = std::max(y, 0); row < y + h && size_t(row) < grid.size(); ++row) {
        std::vector<SSlotSquare>& squares = grid[size_t(row)].squares;
        // Clipped on both sides: x = -1 with w = 3 marks columns 0 and 1.
        for (int column = std::max(x, 0); column < x + w && size_t(column) < squares.size(); ++column)
            squares[size_t(column)].used = value;
    }
}

void CEquipSlot::ClearMarks()
{
    for (SSlotRow& row : grid)
        for (SSlotSquare& square : row.squares)
            square.used = -1;
}

// An invalid square counts as not free; a grid without squares counts as free.
bool CEquipSlot::IsGridFree() const
{
    for (const SSlotRow& row : grid)
        for (const SSlotSquare& square : row.squares)
            if (!square.valid || square.used != -1)
                return false;
    return true;
}

void CEquipSlot::GetGridSize(int& columns, int& rows) const
{
    rows = int(grid.size());
    columns = 0;
    // Rows can be uneven, so the widest one gives the columns.
    for (const SSlotRow& row : grid)
        columns = std::max(columns, int(row.squares.size()));
}

// Only belt and backpack respect item sizes; elsewhere every item takes one square.
int CEquipSlot::ItemWidth(const CItem& item) const
{
    return type == SLOT_BELT || type == SLOT_BACKPACK ? item.width : 1;
}

int CEquipSlot::ItemHeight(const CItem& item) const
{
    return type == SLOT_BELT || type == SLOT_BACKPACK ? item.height : 1;
}

// Adds up the items only after a change. Code that alters an item in place, for instance by
// loading it, must set weightDirty itself, as CommitPlacement does.
float CEquipSlot::GetWeight()
{
    if (weightDirty) {
        float sum = 0.0f;
        for (const InventoryItem& entry : entries)
            if (entry.item)
                sum += entry.item->GetWeight();
        weight = sum;
        weightDirty = false;
    }
    return weight;
}

void CEquipSlot::SetItemModelState(int state, bool force)
{
    // The item's animation stands for its model: attaching a slot gives it one without remembering
    // the node.
    if (!entries.empty() && entries[0].item)
        entries[0].item->SetAnimState(state, force);
}

// Gives every item in the slot a new tag and rebuilds the marks from the saved positions. The
// marks hold tags, so each item must have its new tag before its squares are marked.
void CEquipSlot::RestampAfterLoad()
{
    const bool oneSquare = grid.size() == 1 && grid[0].squares.size() == 1;
    if (oneSquare && entries.size() >= 2) {
        OLK_REPORT("Inventory slot \"%s\" holds %d items on one square", name.c_str(),
                   int(entries.size()));
        // The surplus goes back to the store; what the store cannot take stays in the slot.
        for (size_t k = 0; k + 1 < entries.size();) {
            std::unique_ptr<CItem>& item = entries[k].item;
            if (!item || itemsvc::ReturnToStore(item))
                entries.erase(entries.begin() + std::ptrdiff_t(k));
            else
                ++k;
        }
    }
    ClearMarks();
    for (InventoryItem& entry : entries) {
        if (!entry.item)
            continue;
        entry.item->tagId = itemsvc::NextItemId();
        entry.item->RestampTags();
        MarkSquares(entry.posX, entry.posY, ItemWidth(*entry.item), ItemHeight(*entry.item),
                    entry.item->tagId);
    }
    weightDirty = true;
}

void CEquipSlot::RefillLoadedAmmo()
{
    for (InventoryItem& entry : entries)
        if (entry.item)
            entry.item->RefillLoadedAmmo();
}

void CEquipSlot::ResetNames()
{
    for (InventoryItem& entry : entries) {
        if (!entry.item)
            continue;
        // An item with attachments keeps its own name, which GetShortLabel shows, and only the
        // attached items get their record names back.
        if (entry.item->HasAttachedItems())
            entry.item->ResetAttachedNames();
        else
            entry.item->ResetName();
        entry.item->ResetNamesOfContents();
    }
}

void CEquipSlot::SortAttachments()
{
    for (InventoryItem& entry : entries)
        if (entry.item && entry.item->IsReceptacle())
            entry.item->SortAttachments();
}

void CEquipSlot::CapLoadedRounds()
{
    for (InventoryItem& entry : entries)
        if (entry.item)
            entry.item->CapLoadedRounds();
}
