/*
 * Moves items in and out of equipment slots and settles which hand, worn slot or bag an item goes
 * to. Calls that name a slot kind work on the first slot of that kind. The hand rules live here
 * because they span two slots: a two-handed item is an entry of the right hand, and the left hand
 * merely has its square marked with that item's tag. A placement runs in two steps, CanPlaceItem
 * or FindSlotFor and then PlaceItem, with the prepared position kept in the slot between them.
 */
#include "game/items/CInventory.h"

#include "game/items/ItemServices.h"

#include <cstring>

const char* const ContainerKindNames[13] = {
    "Mouse", "Item", "Human", "Cyborg", "Psionic", "Dron", "Weapon", "Ground", "HeavyArmour",
    "LightArmour", "OtherCompose", "Spaceship", "Undefined"};

const char* const SlotKindNames[40] = {
    "Store", "AmmoStore", "MouseBag", "LeftHand", "RightHand", "Belt", "Backpack", "Armor",
    "Helmet", "Eyes", "Skelet", "UpperLimbs", "LowerLimbs", "Vambraces", "Suit", "Circlet",
    "Collar", "Muzzle", "Visor", "Underbarrel", "DronSlot1", "DronSlot2", "DronSlot3",
    "DronChassis", "Enhancer", "Head", "Fuse", "Chipset", "Ground", "Ammo", "Add-on", "Add-on1",
    "Add-on2", "Engine0", "Engine1", "Control0", "Control1", "Cells0", "Cells1", "Undefined"};

// The loop stops before the last name, so "Undefined", a null name and an unknown one all end at
// the same 12. Upper and lower case are told apart.
int FindContainerKind(const char* name)
{
    for (int i = 0; i < 12; ++i)
        if (std::strcmp(name ? name : "", ContainerKindNames[i]) == 0)
            return i;
    return 12;
}

// As in FindContainerKind, the last name is the fallback and is not compared. A name added to the
// table changes the array size, the loop bound and the fallback together.
int FindSlotKind(const char* name)
{
    for (int i = 0; i < 39; ++i)
        if (std::strcmp(name ? name : "", SlotKindNames[i]) == 0)
            return i;
    return 39;
}

// A kind outside the table gives the last name, so the result is not null and can be stored as it
// is.
const char* GetContainerKindName(int kind)
{
    return kind >= 0 && kind < 13 ? ContainerKindNames[kind] : ContainerKindNames[12];
}

const char* GetSlotName(int type)
{
    return type >= 0 && type < 40 ? SlotKindNames[type] : SlotKindNames[39];
}

// Clones the item, so two entries do not share one; an entry without an item copies as an empty
// one. Copying a slot or a whole inventory is deep because of this.
InventoryItem::InventoryItem(const InventoryItem& other)
    : posX(other.posX), posY(other.posY),
      item(other.item ? std::make_unique<CItem>(*other.item) : nullptr)
{
}

InventoryItem& InventoryItem::operator=(const InventoryItem& other)
{
    if (this != &other) {
        posX = other.posX;
        posY = other.posY;
        item = other.item ? std::make_unique<CItem>(*other.item) : nullptr;
    }
    return *this;
}

namespace {

// The item class of things held in the hand. It is tested before PairedSlotKind, since such an
// item may go to either hand instead of one bound slot.
constexpr int CLASS_HAND = 1;

}   // namespace

void CInventory::NameFromKind()
{
    name = GetContainerKindName(kind);
    for (CEquipSlot& slot : slots)
        slot.NameFromKind();
}

// Reverses NameFromKind. A name missing from the tables becomes 12 here or 39 in a slot, and
// lookups by kind then find that slot only under 39.
void CInventory::KindFromName()
{
    kind = FindContainerKind(name.c_str());
    for (CEquipSlot& slot : slots)
        slot.KindFromName();
}

// With two slots of one kind the later one is out of reach of the calls that take a kind, though
// the loops over slots still cover it.
int CInventory::FindSlot(int slotKind) const
{
    for (size_t k = 0; k < slots.size(); ++k)
        if (slots[k].type == slotKind)
            return int(k);
    return -1;
}

// The pointer goes into the slots vector, so it must not be kept across a change to that vector.
CEquipSlot* CInventory::GetSlot(int index)
{
    return index >= 0 && size_t(index) < slots.size() ? &slots[size_t(index)] : nullptr;
}

CEquipSlot* CInventory::SlotOfKind(int slotKind)
{
    return GetSlot(FindSlot(slotKind));
}

const CEquipSlot* CInventory::SlotOfKind(int slotKind) const
{
    const int index = FindSlot(slotKind);
    return index < 0 ? nullptr : &slots[size_t(index)];
}

int CInventory::CountItemsInSlot(int slotKind) const
{
    const CEquipSlot* slot = SlotOfKind(slotKind);
    return slot ? int(slot->entries.size()) : 0;
}

InventoryItem* CInventory::GetSlotEntry(int index, int slotKind)
{
    CEquipSlot* slot = SlotOfKind(slotKind);
    return slot ? slot->GetEntry(index) : nullptr;
}

CItem* CInventory::GetSlotItem(int index, int slotKind)
{
    CEquipSlot* slot = SlotOfKind(slotKind);
    return slot ? slot->GetItem(index) : nullptr;
}

InventoryItem* CInventory::GetSlotItems(int slotKind)
{
    return GetSlotEntry(0, slotKind);
}

std::unique_ptr<CItem> CInventory::TakeFirstItem(int slotKind)
{
    CEquipSlot* slot = SlotOfKind(slotKind);
    return slot ? slot->RemoveFirst() : nullptr;
}

int CInventory::OccupantAt(int x, int y, int slotKind) const
{
    const CEquipSlot* slot = SlotOfKind(slotKind);
    return slot ? slot->OccupantAt(x, y) : 0;
}

int CInventory::GetRepTag(int slotKind) const
{
    const CEquipSlot* slot = SlotOfKind(slotKind);
    return slot ? slot->repTag : 0;
}

bool CInventory::IsLoadIntoPending(int slotKind) const
{
    const CEquipSlot* slot = SlotOfKind(slotKind);
    return slot && slot->loadInto;
}

// Without the slot both outputs keep what the caller put in them, so set them before the call.
void CInventory::GetGridSize(int& columns, int& rows, int slotKind) const
{
    if (const CEquipSlot* slot = SlotOfKind(slotKind))
        slot->GetGridSize(columns, rows);
}

bool CInventory::PlaceCopyAt(const CItem& item, int x, int y, int slotKind)
{
    CEquipSlot* slot = SlotOfKind(slotKind);
    return slot && slot->PlaceCopyAt(item, x, y);
}

bool CInventory::PlaceAt(std::unique_ptr<CItem>& item, int x, int y, int slotKind)
{
    CEquipSlot* slot = SlotOfKind(slotKind);
    return slot && item && slot->PlaceAt(item, x, y);
}

bool CInventory::HasItem(int tagId, int slotKind) const
{
    const CEquipSlot* slot = SlotOfKind(slotKind);
    return slot && slot->HasItem(tagId);
}

InventoryItem* CInventory::EntryById(int tagId, int slotKind)
{
    CEquipSlot* slot = SlotOfKind(slotKind);
    return slot ? slot->EntryById(tagId) : nullptr;
}

std::unique_ptr<CItem> CInventory::RemoveItemById(int tagId, int slotKind)
{
    CEquipSlot* slot = SlotOfKind(slotKind);
    if (!slot)
        return nullptr;
    // An unknown id gives index -1 and so a null item; the hand rule is then skipped and
    // RemoveById returns null itself.
    const CItem* item = slot->GetItem(slot->FindById(tagId));
    if (item && slotKind == SLOT_RIGHT_HAND && item->IsTwoHanded()) {
        // The marks on the left hand belong to the two-handed item, so they go before it does.
        // Without a left hand slot the call gives up and the item stays where it is.
        CEquipSlot* left = SlotOfKind(SLOT_LEFT_HAND);
        if (!left)
            return nullptr;
        left->ClearMarks();
    }
    return slot->RemoveById(tagId);
}

// The returned pointer is dropped at once, which destroys the item. Going through RemoveItemById
// keeps the left hand's marks right.
void CInventory::DeleteItemById(int tagId, int slotKind)
{
    RemoveItemById(tagId, slotKind);
}

void CInventory::DeleteItemsInSlot(int slotKind)
{
    if (CEquipSlot* slot = SlotOfKind(slotKind))
        slot->DeleteAll();
}

void CInventory::DeleteAllItems()
{
    for (CEquipSlot& slot : slots)
        slot.DeleteAll();
}

void CInventory::DropAllItems(std::vector<std::unique_ptr<CItem>>& out)
{
    for (CEquipSlot& slot : slots)
        slot.DropAll(out);
}

bool CInventory::CanPlaceInSlot(const CItem* item, int slotKind) const
{
    const CEquipSlot* slot = SlotOfKind(slotKind);
    return slot && slot->Accepts(item);
}

// Differs from GetSlotTypeForItem in its fallback: a class with no bound slot goes to the backpack
// here, and is undefined there.
int CInventory::DefaultSlotKind(const CItem* item)
{
    if (!item)
        return SLOT_UNDEFINED;
    const int itemClass = item->GetSlotClass();
    if (itemClass == CLASS_HAND)
        return SLOT_RIGHT_HAND;
    const int paired = PairedSlotKind(itemClass);
    return paired != -1 ? paired : SLOT_BACKPACK;
}

int CInventory::GetSlotTypeForItem(const CItem* item)
{
    if (!item)
        return SLOT_UNDEFINED;
    const int itemClass = item->GetSlotClass();
    if (itemClass == CLASS_HAND)
        return SLOT_RIGHT_HAND;
    const int worn = PairedSlotKind(itemClass);
    // The lower bound also catches the -1 of a class without a bound slot. A bound slot outside 7
    // to 16 counts as not worn.
    return worn >= SLOT_ARMOR && worn <= SLOT_COLLAR ? worn : SLOT_UNDEFINED;
}

// The slot read depends on the inventory's kind, while IsWearingHeavyArmour looks at the armour
// slot whatever the kind.
CItem* CInventory::GetBodyArmourItem() const
{
    int slotKind = -1;
    switch (kind) {
    case 2: slotKind = SLOT_ARMOR; break;      // Human
    case 3: slotKind = SLOT_SKELET; break;     // Cyborg
    case 4: slotKind = SLOT_SUIT; break;       // Psionic
    default: return nullptr;
    }
    const CEquipSlot* slot = SlotOfKind(slotKind);
    return slot ? slot->GetItem(0) : nullptr;
}

bool CInventory::IsWearingHeavyArmour() const
{
    const CEquipSlot* slot = SlotOfKind(SLOT_ARMOR);
    const CItem* item = slot ? slot->GetItem(0) : nullptr;
    return item && item->IsHeavyArmour();
}

void CInventory::RestampAll()
{
    for (CEquipSlot& slot : slots)
        slot.RestampAfterLoad();
}

void CInventory::RefillLoadedAmmo()
{
    for (CEquipSlot& slot : slots)
        slot.RefillLoadedAmmo();
}

void CInventory::ResetNames()
{
    for (CEquipSlot& slot : slots)
        slot.ResetNames();
}

void CInventory::SortAttachments()
{
    for (CEquipSlot& slot : slots)
        slot.SortAttachments();
}

void CInventory::CapLoadedRounds()
{
    for (CEquipSlot& slot : slots)
        slot.CapLoadedRounds();
}

// The right hand is set before the left one is looked up, so a result of -1 can still mean that
// the right hand's model changed.
int CInventory::SetHandsModelState(int state, bool force)
{
    if (CEquipSlot* right = SlotOfKind(SLOT_RIGHT_HAND))
        right->SetItemModelState(state, force);
    CEquipSlot* left = SlotOfKind(SLOT_LEFT_HAND);
    if (!left)
        return -1;
    left->SetItemModelState(state, force);
    return 0;
}

float CInventory::GetWeight()
{
    float sum = 0.0f;
    for (CEquipSlot& slot : slots)
        sum += slot.GetWeight();
    // The field holds the sum of the last call; a change to the slots shows in it only after the
    // next one.
    weight = sum;
    return weight;
}

CItem* CInventory::GetRightHandItem() const
{
    const CEquipSlot* slot = SlotOfKind(SLOT_RIGHT_HAND);
    return slot ? slot->GetItem(0) : nullptr;
}

CItem* CInventory::GetLeftHandItem() const
{
    const CEquipSlot* slot = SlotOfKind(SLOT_LEFT_HAND);
    return slot ? slot->GetItem(0) : nullptr;
}

bool CInventory::CanPlaceItem(const CItem* item, int& x, int& y, int& slotKind, bool freeOnly)
{
    if (!item)
        return false;
    if (slotKind == SLOT_HELMET && IsWearingHeavyArmour())
        return false;
    // A two-handed item in the right hand fills both hands, so a placement on the left is turned
    // to the right, where that item is the one to be replaced. The caller sees the changed
    // slotKind even when the result is false.
    if (slotKind == SLOT_LEFT_HAND) {
        const CItem* right = GetRightHandItem();
        if (right && right->IsTwoHanded())
            slotKind = SLOT_RIGHT_HAND;
    }
    CEquipSlot* slot = SlotOfKind(slotKind);
    if (!slot)
        return false;
    if (item->IsTwoHanded() && slot->IsHandSlot()) {
        CEquipSlot* right = SlotOfKind(SLOT_RIGHT_HAND);
        CEquipSlot* left = SlotOfKind(SLOT_LEFT_HAND);
        if (!right || !left)
            return false;
        slotKind = SLOT_RIGHT_HAND;
        // PreparePlacement is not run on this path, so both hands get their prepared position,
        // load flag and tag here for PlaceItem to use.
        for (CEquipSlot* hand : {right, left}) {
            hand->addX = hand->addY = 0;
            hand->loadInto = false;
            hand->RefreshRepTag();
        }
        x = y = 0;
        // PlaceItem can hand back one item at most. A replacement therefore needs one hand free,
        // and with both hands occupied it is refused; a free-only request needs both free.
        return freeOnly ? right->IsGridFree() && left->IsGridFree()
                        : right->IsGridFree() || left->IsGridFree();
    }
    return slot->PreparePlacement(item, x, y, freeOnly);
}

std::unique_ptr<CItem> CInventory::PlaceItem(std::unique_ptr<CItem>& item, int& slotKind)
{
    if (!item || !HasSlot(slotKind))
        return nullptr;
    CEquipSlot* right = SlotOfKind(SLOT_RIGHT_HAND);
    CEquipSlot* left = SlotOfKind(SLOT_LEFT_HAND);
    const CItem* rightItem = GetRightHandItem();
    const CItem* leftItem = GetLeftHandItem();
    // Reached when the caller names the left hand directly. RemoveItemById takes out the
    // two-handed item and clears the left hand's marks, and then the left slot is prepared by
    // hand. The left slot exists, since HasSlot was checked for this very kind. slotKind ends as
    // the right hand, where the returned item came from.
    if (slotKind == SLOT_LEFT_HAND && !item->IsTwoHanded() && rightItem && rightItem->IsTwoHanded()) {
        slotKind = SLOT_RIGHT_HAND;
        const int held = rightItem->tagId;
        std::unique_ptr<CItem> rifle = RemoveItemById(held, SLOT_RIGHT_HAND);
        left->addX = left->addY = 0;
        left->repTag = -1;
        left->loadInto = false;
        left->CommitPlacement(item);
        return rifle;
    }
    if (slotKind == SLOT_RIGHT_HAND && item->IsTwoHanded() && leftItem && !leftItem->IsTwoHanded()) {
        // The right hand must be free as well: two displaced items cannot both be handed back.
        if (right->repTag != -1 || !left)
            return nullptr;
        slotKind = SLOT_LEFT_HAND;
        std::unique_ptr<CItem> displaced = left->RemoveById(leftItem->tagId);
        const int tag = item->tagId;
        right->CommitPlacement(item);
        // The item is an entry of the right hand alone; its tag on the left hand's square is what
        // keeps that hand occupied.
        left->MarkSquares(0, 0, 1, 1, tag);
        return displaced;
    }
    CEquipSlot* slot = SlotOfKind(slotKind);
    const bool twoHanded = slotKind == SLOT_RIGHT_HAND && item->IsTwoHanded();
    // The tag is read before the commit, which empties item when it places it.
    const int tag = item->tagId;
    std::unique_ptr<CItem> displaced = slot->CommitPlacement(item);
    // This has to come before the new marks below. If item 9 replaces item 7 and both are
    // two-handed, the left hand first loses 7 and is then marked 9; the other way round it would
    // end up free.
    if (slotKind == SLOT_RIGHT_HAND && left && displaced && displaced->IsTwoHanded())
        left->ClearMarks();   // the two-handed item that left held the left hand too
    if (twoHanded && left && !item) {
        // A two-handed item holds the left hand as well; what the left hand held makes way.
        if (!displaced && leftItem)
            displaced = left->RemoveById(leftItem->tagId);
        left->MarkSquares(0, 0, 1, 1, tag);
    }
    return displaced;
}

std::unique_ptr<CItem> CInventory::ReplaceAll(std::unique_ptr<CItem>& item, int slotKind)
{
    if (slotKind != SLOT_RIGHT_HAND && slotKind != SLOT_ARMOR)
        return nullptr;
    CEquipSlot* slot = SlotOfKind(slotKind);
    if (!slot || !item)
        return nullptr;
    std::unique_ptr<CItem> last;
    // Every assignment destroys the item taken before it: with entries A and B, A is destroyed and
    // B is returned.
    for (size_t count = slot->entries.size(); count > 0; --count)
        last = slot->RemoveFirst();
    // No preparation ran for this slot, so the position, tag and load flag that the commit works
    // from are set here, after the slot has been emptied.
    slot->addX = slot->addY = 0;
    slot->RefreshRepTag();
    slot->loadInto = false;
    slot->CommitPlacement(item);
    return last;
}

// A hand item tries the right hand, the left hand, the belt and the backpack in turn. An item with
// a bound slot tries that slot alone and does not fall back to a bag. Other items try the belt,
// then the backpack.
bool CInventory::FindSlotFor(const CItem* item, int& x, int& y, int& slotKind)
{
    if (!item)
        return false;
    // slotKind is overwritten by every try, so after a failure it names the last kind tried and
    // not the caller's value.
    auto tryKind = [&](int candidate) {
        slotKind = candidate;
        return HasSlot(candidate) && CanPlaceItem(item, x, y, slotKind, true);
    };
    const int itemClass = item->GetSlotClass();
    if (itemClass == CLASS_HAND) {
        if (HasSlot(SLOT_RIGHT_HAND) && tryKind(SLOT_RIGHT_HAND))
            return true;
        // A two-handed item skips the left hand, because CanPlaceItem would turn it back to the
        // pair of hands that has just failed.
        if (!item->IsTwoHanded() && HasSlot(SLOT_LEFT_HAND) && tryKind(SLOT_LEFT_HAND))
            return true;
    } else if (const int paired = PairedSlotKind(itemClass); paired != -1) {
        return tryKind(paired);
    }
    if (HasSlot(SLOT_BELT) && tryKind(SLOT_BELT))
        return true;
    return HasSlot(SLOT_BACKPACK) && tryKind(SLOT_BACKPACK);
}
