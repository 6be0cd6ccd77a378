// The equipment manager's rules: names of slot and container kinds, the selections, lookups,
// store traffic, the use and research tests, ammunition, quick equip and the composition drop.
#include "game/strat/economy/CEquipmentManager.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/globe/world/SpaceShip.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/CItemModifier.h"
#include "game/items/Equipment.h"
#include "game/items/ItemServices.h"
#include "game/items/SEquipTransaction.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/economy/CResearch.h"
#include "game/strat/people/CSquad.h"
#include "game/strat/economy/CStore.h"
#include "game/strat/people/CStratUnit.h"
#include "olk/CLocString.h"
#include "olk/LogFacility.h"

#include <climits>
#include <cstring>

namespace {

// An item whose record carries this index adds nothing to the gathered list, so by itself it never
// makes CanUnitUseItem ask for a training.
constexpr int ABILITY_NO_TRAINING = 1;
constexpr int ABILITY_DRONES = 39;
constexpr int SLOT_STORE = 0;
constexpr int SLOT_AMMO_STORE = 1;
// The kind between these two, 21, has no constant here and is written as SLOT_DRON_SLOT1 + 1
// below.
constexpr int SLOT_DRON_SLOT1 = 20;
constexpr int SLOT_DRON_SLOT3 = 22;

// For these kinds the id in a selection or transaction entry is a store id; for the other kinds it
// is an item tag. The two numberings are separate, so code that compares ids must look at the kind
// as well.
bool IsStoreKind(int kind)
{
    return kind == SLOT_STORE || kind == SLOT_AMMO_STORE;
}

// Item data from a save nested deeper than the rules walk: reported, and the caller takes the
// refusing answer.
void ReportTooDeep(const CItem& item, const char* what)
{
    olk::CAssertReturnScope returning;
    OLK_REPORT("item %d \"%s\": attachments nested deeper than %d levels; %s\n", item.tagId,
               item.definitionName.c_str(), CEquipmentManager::MAX_ITEM_DEPTH, what);
}

// The use abilities of the item and its attachments in place order, each once; false when the
// nesting is too deep.
bool GatherAbilities(const CItem& item, std::vector<int>& out, int depth)
{
    // The outermost item is at depth 0, so depth 16 still passes and depth 17 is refused. A
    // refusal travels up through every level and leaves the list partly filled, so the list may be
    // used only after true.
    if (depth > CEquipmentManager::MAX_ITEM_DEPTH) {
        ReportTooDeep(item, "not usable");
        return false;
    }
    // Keeps the order in which abilities are first met. CanUnitUseItem depends on that order,
    // because for a drone the check stops at the "Drones" ability.
    auto add = [&](int ability) {
        for (int have : out)
            if (have == ability)
                return;
        out.push_back(ability);
    };
    if (item.GetRecord() && item.GetRecord()->abilityIndex != ABILITY_NO_TRAINING)
        add(item.GetRecord()->abilityIndex);
    for (const std::unique_ptr<CItem>& part : item.attachments.items) {
        if (!part)
            continue;
        std::vector<int> inner;
        if (!GatherAbilities(*part, inner, depth + 1))
            return false;
        for (int ability : inner)
            add(ability);
    }
    return true;
}

// An item without a record, or with a technology index outside the table, passes its own test but
// still has its attachments tested when it is a receptacle.
bool ResearchAllowsAt(const CItem& item, const CResearch& research, int depth)
{
    if (depth > CEquipmentManager::MAX_ITEM_DEPTH) {
        ReportTooDeep(item, "not researched");
        return false;
    }
    const Equipment* record = item.GetRecord();
    if (record && research.technologies.IsValidIndex(record->useTechIndex)) {
        const CTechnology& technology = research.technologies.GetAt(record->useTechIndex);
        // A technology that is not yet researched can still pass: its research template must be
        // available and its name must not be the unresearchable marker. A research index that is
        // negative or beyond the templates counts as not available.
        if (!technology.IsResearched()) {
            const int known = technology.researchIndex;
            const bool available = known >= 0 && size_t(known) < research.researchTemplates.size() &&
                                   research.researchTemplates[size_t(known)].isAvailable;
            if (!available || technology.researchName == CTechDescription::UNRESEARCHABLE)
                return false;
        }
    }
    // Attachments count here only for a receptacle, whereas GatherAbilities walks the attachments
    // of whatever item it is given.
    if (!item.IsReceptacle())
        return true;
    for (const std::unique_ptr<CItem>& part : item.attachments.items)
        if (part && !ResearchAllowsAt(*part, research, depth + 1))
            return false;
    return true;
}

}   // namespace

// ---- names and the id counter ------------------------------------------------------------------

const char* CEquipmentManager::GetSlotName(int kind)
{
    // The leading :: selects the free function of the same name. Without it the member would call
    // itself without end; the same holds for the three wrappers below.
    return ::GetSlotName(kind);
}

const char* CEquipmentManager::GetContainerKindName(int kind)
{
    return ::GetContainerKindName(kind);
}

int CEquipmentManager::FindSlotKind(const char* name)
{
    return ::FindSlotKind(name);
}

int CEquipmentManager::FindContainerKind(const char* name)
{
    return ::FindContainerKind(name);
}

int CEquipmentManager::NextItemId(int n)
{
    const int counter = itemsvc::GetItemIdCounter();
    // Written as INT_MAX - n so that the test itself cannot overflow; n is known to be at least 1
    // by then. With n = 1 a counter of INT_MAX - 1 is still accepted and hands out INT_MAX. A
    // refusal leaves the counter as it was, and callers must check for -1 before giving out the
    // tag.
    if (n < 1 || counter < 0 || counter > INT_MAX - n) {
        olk::CAssertReturnScope returning;
        OLK_REPORT("item id counter %d has no room for %d more ids\n", counter, n);
        return -1;
    }
    return itemsvc::TakeItemIds(n);
}

// ---- selections ------------------------------------------------------------------------------

void CEquipmentManager::SetPrimarySelection(int kind, int id)
{
    lastPrimarySelection.eLocation = kind;
    lastPrimarySelection.tagInt = id;
    // Clearing a selection with kind 39 stores the values but leaves the current marks and
    // primaryIsCurrent alone, so the screens still know which side was set last.
    if (kind != SLOT_UNDEFINED) {
        lastPrimarySelection.current = true;
        lastSecondarySelection.current = false;
        primaryIsCurrent = true;
    }
}

void CEquipmentManager::SetSecondarySelection(int kind, int id)
{
    lastSecondarySelection.eLocation = kind;
    lastSecondarySelection.tagInt = id;
    if (kind != SLOT_UNDEFINED) {
        lastSecondarySelection.current = true;
        lastPrimarySelection.current = false;
        primaryIsCurrent = false;
    }
}

// Expects the selections as they were before the move and the item already moved. At most one
// selection is treated as the moved one, the primary being tested first; if neither names the
// entry's item at its source, nothing changes.
void CEquipmentManager::UpdateSelectionsAfterMove(const SEquipTransaction& t, const CItem* displaced)
{
    if (t.simple.empty())
        return;
    const SEquipTransactionSimpleData& e = t.simple.front();
    SEquipSelection& primary = lastPrimarySelection;
    SEquipSelection& secondary = lastSecondarySelection;
    // The place must match as well as the number, since a store id and a tag can be equal.
    // Example: tag 70 moves from kind 5 to kind 7. With nothing displaced the primary becomes kind
    // 7, tag 70; if tag 81 was displaced, the primary stays on kind 5 and now names 81.
    if (primary.tagInt == e.itemId && primary.eLocation == e.sourceLocation) {
        if (displaced)
            primary.tagInt = displaced->tagId;
        else
            primary.eLocation = e.targetLocation;
        return;
    }
    if (secondary.tagInt != e.itemId || secondary.eLocation != e.sourceLocation)
        return;
    if (!displaced) {
        secondary.eLocation = e.targetLocation;
        return;
    }
    // The displaced item is the one the primary selection names, so the primary follows it into
    // the mouse bag while the secondary follows the moved item to its target. A primary in the
    // store is left out because its number is a store id, not a tag.
    if (displaced->tagId == primary.tagInt && !IsStoreKind(primary.eLocation)) {
        primary.eLocation = SLOT_MOUSE_BAG;
        secondary.eLocation = e.targetLocation;
        return;
    }
    // Looked up while the primary selection is still unchanged. If the displaced firearm accepts
    // the primary item as its load, the primary stays as it is and the secondary moves to the
    // displaced weapon, keeping weapon and load selected together.
    const CItem* primaryItem = GetPrimaryItem();
    if (displaced->IsFirearm() && primaryItem && displaced->GetLoadedHolder().Accepts(primaryItem, false)) {
        secondary.eLocation = e.sourceLocation;
        secondary.tagInt = displaced->tagId;
        return;
    }
    // In the remaining case the displaced item takes over as primary at the source place, and the
    // secondary goes back to kind 39 and tag -1.
    primary.eLocation = e.sourceLocation;
    primary.tagInt = displaced->tagId;
    secondary = SEquipSelection();
}

// ---- lookups ---------------------------------------------------------------------------------

CInventory* CEquipmentManager::GetActiveUnitInventory() const
{
    CStratUnit* soldier = GetActiveUnit();
    return soldier ? soldier->GetInventory() : nullptr;
}

CItem* CEquipmentManager::GetItemAt(int kind, int id) const
{
    if (IsStoreKind(kind)) {
        int index = 0;
        return store ? store->FindById(id, index) : nullptr;
    }
    // The id is not compared, so a selection of kind 2 yields whatever item the bag holds first.
    if (kind == SLOT_MOUSE_BAG)
        return GetMouseItem();
    if (kind >= 33 && kind <= 38) {
        CInventory* shipSlots = spaceShip ? spaceShip->GetInventory() : nullptr;
        InventoryItem* entry = shipSlots ? shipSlots->EntryById(id, kind) : nullptr;
        return entry ? entry->item.get() : nullptr;
    }
    if (kind < 0 || kind >= SLOT_UNDEFINED)
        return nullptr;
    // While a composition runs the place is found by slot name and the id is ignored. An empty
    // place gives no fallback to the soldier's own slots.
    if (modifierActive && modifier)
        return modifier->GetAttached(GetSlotName(kind));
    CInventory* slots = GetActiveUnitInventory();
    InventoryItem* entry = slots ? slots->EntryById(id, kind) : nullptr;
    return entry ? entry->item.get() : nullptr;
}

int CEquipmentManager::GetStoreItemCount(int storeId) const
{
    int index = 0;
    const CStoreItem* entry = store ? store->FindById(storeId, index) : nullptr;
    return entry ? entry->GetCount(store->countKind) : 0;
}

// ---- store traffic ---------------------------------------------------------------------------

std::unique_ptr<CItem> CEquipmentManager::TakeFromStore(int storeId, int& count)
{
    int index = 0;
    CStoreItem* entry = store ? store->FindById(storeId, index) : nullptr;
    if (!entry)
        return nullptr;
    const Equipment* record = entry->GetRecord();
    const bool ammo = entry->IsAmmo();
    // Example: a clip with a quantity of 30 turns -1 into 30, and a quantity of 0 is raised to 1.
    // Anything that is not ammunition, or lacks an ammunition record, becomes 1.
    if (count == -1)
        count = ammo && record && record->ammo ? std::max(record->ammo->quantity, 1) : 1;
    // The store may give less than was asked for; from here on count is what really left it, and
    // the caller sees that figure.
    count = entry->TakeCount(store->countKind, count);
    if (entry->GetCount(store->countKind) == 0)
        store->MarkKindStored(record);
    if (count <= 0)
        return nullptr;
    // The cast copies only the item part of the store entry; its counts stay behind in the store.
    auto copy = std::make_unique<CItem>(static_cast<const CItem&>(*entry));
    // Ammunition taken from the store becomes one piece holding count rounds, so 30 taken units
    // make one clip of 30. For other items the copy does not record the count, and the caller has
    // to read it from the parameter.
    if (ammo) {
        copy->ammoState.pieceCount = 1;
        copy->ammoState.rounds = count;
    }
    return copy;
}

int CEquipmentManager::ReturnToStore(std::unique_ptr<CItem>& item)
{
    if (!item || !store)
        return -1;
    // The tag and the ammunition test are read now because the item is handed over below and the
    // pointer is empty afterwards.
    const int id = item->tagId;
    const bool ammo = item->IsAmmo();
    if (item->HasFirearmAnywhere())
        ReturnLoadedAmmo(*item);
    const int storeId = store->AddReturnedItem(std::move(item));
    const int kind = ammo ? SLOT_AMMO_STORE : SLOT_STORE;
    // A selection already in a store kind is skipped, as its number is a store id that may equal
    // this tag by chance. The setter also makes the selection that follows the current one.
    if (lastPrimarySelection.tagInt == id && !IsStoreKind(lastPrimarySelection.eLocation))
        SetPrimarySelection(kind, storeId);
    else if (lastSecondarySelection.tagInt == id && !IsStoreKind(lastSecondarySelection.eLocation))
        SetSecondarySelection(kind, storeId);
    return storeId;
}

void CEquipmentManager::ReturnLoadedAmmo(CItem& item)
{
    if (!store)
        return;
    // Each round takes one loaded item out for good, so the walk ends with the loads.
    for (;;) {
        CItem* holder = item.IsFirearm() && item.firearm.loadedAmmo ? &item : nullptr;
        for (size_t i = 0; !holder && i < item.attachments.items.size(); ++i) {
            CItem* part = item.attachments.items[i].get();
            if (part && part->IsFirearm() && part->firearm.loadedAmmo)
                holder = part;
        }
        if (!holder)
            return;
        std::unique_ptr<CItem> ammo = holder->firearm.TakeLoaded();
        item.InvalidateDisplayText();
        // Without this exit, a holder that reports a load but yields none would be found again on
        // each round and the loop would never end.
        if (!ammo)
            return;
        store->AddReturnedItem(std::move(ammo));
    }
}

void CEquipmentManager::ReturnSlotItems(CInventory& inventory, int kind)
{
    // Checked before anything is taken out: ReturnToStore refuses without a store, and the item
    // held by the local pointer would then be destroyed at the end of the round.
    if (!store)
        return;
    // The count is fixed before the loop, so it makes at most that many rounds whatever happens to
    // the slot meanwhile.
    const int count = inventory.CountItemsInSlot(kind);
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<CItem> item = inventory.TakeFirstItem(kind);
        if (!item)
            return;
        ReturnToStore(item);
    }
}

void CEquipmentManager::ReturnActiveUnitSlotItems(int kind)
{
    if (CInventory* slots = GetActiveUnitInventory())
        ReturnSlotItems(*slots, kind);
}

void CEquipmentManager::ReturnUnitItems(CStratUnit& soldier)
{
    CInventory* slots = soldier.GetInventory();
    if (!slots || soldier.IsDrone())
        return;
    for (size_t i = 0; i < slots->slots.size(); ++i)
        ReturnSlotItems(*slots, slots->slots[i].type);
}

void CEquipmentManager::RemoveHelmetForHeavyArmour(const CItem& item)
{
    CInventory* slots = GetActiveUnitInventory();
    if (!item.IsHeavyArmour() || !slots || slots->CountItemsInSlot(SLOT_HELMET) == 0)
        return;
    std::unique_ptr<CItem> helmet = slots->TakeFirstItem(SLOT_HELMET);
    if (ReturnToStore(helmet) < 0 && helmet)
        slots->PlaceAt(helmet, 0, 0, SLOT_HELMET);   // no store: the soldier keeps it
}

// ---- rules -----------------------------------------------------------------------------------

bool CEquipmentManager::CanUnitUseItem(const CStratUnit& soldier, const CItem& item) const
{
    std::vector<int> abilities;
    if (!GatherAbilities(item, abilities, 0))
        return false;
    for (int ability : abilities) {
        // The list is checked in order. For a drone and the abilities 5, 39, 7, ability 5 must be
        // granted, 39 then ends the check with true, and 7 is never asked for.
        if (ability == ABILITY_DRONES && soldier.IsDrone())
            return true;
        // Without a head no ability can be confirmed, so an item that needs one is refused, while
        // an item that needs none still passes.
        if (!head || !head->HasAbility(soldier, ability))
            return false;
    }
    return true;
}

bool CEquipmentManager::IsItemResearched(const CItem* item, const CResearch* research) const
{
    if (!spaceShip || !item || (head && head->IsGameSuspended()))
        return true;
    if (research)
        return ResearchAllows(*item, *research);
    // With neither research nor head there is nothing to forbid the item, so it counts as
    // researched.
    return !head || head->IsTechnologyUsable(*item);
}

bool CEquipmentManager::ResearchAllows(const CItem& item, const CResearch& research)
{
    return ResearchAllowsAt(item, research, 0);
}

int CEquipmentManager::GetItemUsability(const CItem& item, const CStratUnit* soldier) const
{
    int usability = 0;
    // One empty firearm among the modes is enough for 1, even when the others are loaded. The
    // tests below overwrite it, so 2 wins over 1. A null soldier skips the training test but not
    // the research test.
    for (const CItemModeEntry& mode : item.modes.entries) {
        const CItem* weapon = mode.item;
        if (weapon && weapon->IsFirearm() && weapon->firearm.GetRounds() <= 0) {
            usability = 1;
            break;
        }
    }
    if (soldier && !CanUnitUseItem(*soldier, item))
        usability = 2;
    if (!IsItemResearched(&item, nullptr))
        usability = 2;
    return usability;
}

bool CEquipmentManager::ShowHandlingRequired(const CItem&)
{
    if (!GetActiveUnit() || !head)
        return false;
    olk::CLocString body("ID_BODY_TEXT_HANDLING_REQUIRED");
    olk::CLocString caption("ID_CAPTION_TEXT_HANDLING_REQUIRED");
    // The translation has to come before GetText, which supplies the wording for the dialog.
    itemsvc::Translate(body, "ScrollDialogWnd");
    itemsvc::Translate(caption, "ScrollDialogWnd");
    head->ShowMessageDialog(body.GetText(), caption.GetText(), 0x20400, 4);
    return true;
}

// ---- ammunition ------------------------------------------------------------------------------

CStoreItem* CEquipmentManager::FindStoreAmmoFor(const CItem& weapon, bool anyCount) const
{
    const Equipment* record = weapon.GetRecord();
    if (!store || !record || !record->firearm || !g_GameConfigDB)
        return nullptr;
    const int caliber = record->firearm->caliber;
    for (const CCaliberRecord& row : g_GameConfigDB->caliberTable.Records()) {
        // The first row of the calibre decides. If its default ammunition has no record, no store
        // entry or no count, the answer is null and no later row is tried.
        if (row.id != caliber)
            continue;
        const Equipment* ammo = itemsvc::EquipmentAt(row.defaultAmmo);
        CStoreItem* entry = ammo ? store->FindByTemplateName(ammo->name.c_str()) : nullptr;
        if (entry && (anyCount || entry->GetCount(store->countKind) > 0))
            return entry;
        return nullptr;
    }
    return nullptr;
}

bool CEquipmentManager::LoadAmmoFromStore(CItem& weapon, int storeAmmoId)
{
    const Equipment* record = weapon.GetRecord();
    if (!store || !record || !record->firearm)
        return false;
    int index = 0;
    // ReloadFromStore passes -1 when it has no particular ammunition in mind; when no usable entry
    // is found, the calibre's default is looked up.
    CStoreItem* entry = store->FindById(storeAmmoId, index);
    // Ammunition the weapon cannot take (a selection of another calibre) would leave it empty:
    // the calibre's own is taken instead.
    if (!entry || !entry->IsAmmo() || entry->GetCount(store->countKind) <= 0 || !weapon.CanLoad(*entry))
        entry = FindStoreAmmoFor(weapon, false);
    const Equipment* ammoRecord = entry ? entry->GetRecord() : nullptr;
    if (!entry || !ammoRecord || !ammoRecord->ammo || entry->GetCount(store->countKind) <= 0)
        return false;
    // Ammunition counted in rounds comes a clip at a time; pieces as many as the weapon holds.
    int count = ammoRecord->ammo->onePiece ? std::max(record->firearm->capacity, 1) : -1;
    // For one-piece ammunition and a weapon with a capacity of 6, six pieces are asked for and
    // arrive as one item with up to 6 rounds. Otherwise the count is -1 and TakeFromStore works
    // out the clip.
    std::unique_ptr<CItem> ammo = TakeFromStore(entry->storeItemId, count);
    if (!ammo)
        return true;
    const int id = NextItemId(1);
    // The ammunition has already left the store at this point, so without a tag it must be put
    // back or it would be lost.
    if (id < 0) {
        store->AddReturnedItem(std::move(ammo));
        return false;
    }
    ammo->tagId = id;
    if (std::unique_ptr<CItem> left = weapon.Load(std::move(ammo)))
        store->AddReturnedItem(std::move(left));
    return true;
}

bool CEquipmentManager::ReloadFromStore(CItem& item, const CItem* pattern)
{
    return ReloadFromStore(item, pattern, 0);
}

bool CEquipmentManager::ReloadFromStore(CItem& item, const CItem* pattern, int depth)
{
    if (depth > MAX_ITEM_DEPTH) {
        ReportTooDeep(item, "nothing loaded");
        return false;
    }
    int ammoId = -1;
    // The selected store ammunition counts only where there is no pattern item. A pattern firearm
    // with nothing loaded leaves the id at -1, which leads LoadAmmoFromStore to the calibre's
    // default.
    if (!pattern && IsStoreKind(lastPrimarySelection.eLocation))
        if (const CItem* primary = GetPrimaryItem(); primary && primary->IsAmmo())
            ammoId = lastPrimarySelection.tagInt;
    if (item.IsFirearm()) {
        // The pattern's load names the kind of ammunition; its store entry is what is taken.
        const CItem* loaded = pattern && pattern->IsFirearm() ? pattern->firearm.loadedAmmo.get() : nullptr;
        if (loaded && store)
            if (const CStoreItem* entry = store->FindMatching(*loaded, false, true))
                ammoId = entry->storeItemId;
        // A firearm is loaded itself and the walk ends there; only receptacles are followed into
        // their attachments.
        return LoadAmmoFromStore(item, ammoId);
    }
    if (!item.IsReceptacle())
        return false;
    // Parts are matched by position, which means something only when both receptacles have the
    // same number of places. Otherwise each part is reloaded without a pattern.
    const bool paired = pattern && pattern->IsReceptacle() &&
                        pattern->attachments.GetCount() == item.attachments.GetCount();
    bool any = false;
    // The recursive call stands left of the || on purpose of order: with any first, one success
    // would short-circuit the rest and leave the later weapons unloaded.
    for (int i = 0; i < item.attachments.GetCount(); ++i)
        if (CItem* part = item.attachments.GetAt(i))
            any = ReloadFromStore(*part, paired ? pattern->attachments.GetAt(i) : nullptr, depth + 1) || any;
    return any;
}

void CEquipmentManager::ReloadDrones()
{
    if (!barracks)
        return;
    CSquad& squad = barracks->GetActiveSquad();
    for (int slot = 0; slot < squad.GetSlotCount(); ++slot) {
        CStratUnit* unit = squad.GetUnit(slot);
        CItem* body = unit && unit->IsDrone() ? unit->GetDroneBody() : nullptr;
        if (!body || !body->IsReceptacle())
            continue;
        // The body serves as its own pattern, so each weapon is refilled with the kind of
        // ammunition it still holds. This works because the pattern's load is read before the new
        // load replaces it.
        if (body->HasFirearmAnywhere())
            ReloadFromStore(*body, body);
        // Runs for receptacle bodies without firearms too, not only after a reload.
        unit->SyncDroneBody();
    }
}

// ---- moves -----------------------------------------------------------------------------------

bool CEquipmentManager::QuickEquip(SEquipTransaction& t)
{
    CStratUnit* soldier = GetActiveUnit();
    CInventory* slots = GetActiveUnitInventory();
    if (!slots || t.simple.empty())
        return false;
    // A reference on purpose: the entry is rewritten with the final id and place, which callers
    // such as UpdateSelectionsAfterMove read as the result.
    SEquipTransactionSimpleData& e = t.simple.front();
    if (!IsStoreKind(e.sourceLocation)) {
        std::unique_ptr<CItem> item = slots->RemoveItemById(e.itemId, e.sourceLocation);
        if (!item)
            return false;
        // Decided before ReturnToStore takes the item away. Once it succeeds, the entry's id
        // becomes the store id, matching the store kind set here.
        e.targetLocation = item->IsAmmo() ? SLOT_AMMO_STORE : SLOT_STORE;
        const int storeId = ReturnToStore(item);
        if (storeId < 0) {   // no store: the soldier keeps it where it was
            slots->PlaceAt(item, e.x, e.y, e.sourceLocation);
            return false;
        }
        e.itemId = storeId;
        if (head)
            head->RefreshTokenInventory(*soldier, -1);
        return true;
    }

    int count = -1;
    std::unique_ptr<CItem> item = TakeFromStore(e.itemId, count);
    if (!item)
        return false;
    // Drawn before the tests, so a refused item uses up a tag and leaves a gap in the numbering.
    const int id = NextItemId(1);
    int x = 0, y = 0, kind = SLOT_UNDEFINED;
    // The tag is tested first, then FindSlotFor fills in the place that is used below once all
    // tests pass. Up to here neither the soldier's slots nor his helmet have been touched, so a
    // refusal only has to return the new item.
    if (id < 0 || !slots->FindSlotFor(item.get(), x, y, kind) || !CanUnitUseItem(*soldier, *item) ||
        !IsItemResearched(item.get(), nullptr)) {
        ReturnToStore(item);
        return false;
    }
    item->tagId = id;
    e.itemId = id;
    if (item->IsArmour())
        RemoveHelmetForHeavyArmour(*item);
    // Loaded before it is placed and without a pattern, so ammunition selected as primary in the
    // store is preferred if it fits.
    if (item->HasFirearmAnywhere())
        ReloadFromStore(*item, nullptr);
    // Kept because PlaceItem empties the owning pointer on success; the transaction needs the
    // address of the item now in the slot.
    CItem* placed = item.get();
    std::unique_ptr<CItem> displaced = slots->PlaceItem(item, kind);
    if (displaced)
        ReturnToStore(displaced);
    if (item) {   // the prepared place would not take it after all
        ReturnToStore(item);
        return false;
    }
    e.targetLocation = kind;
    e.x = x;
    e.y = y;
    t.item = placed;
    // An implant kind, 9 to 12, is passed on so that the other token squads get the change too;
    // for other slots -1 limits it to this soldier.
    if (head)
        head->RefreshTokenInventory(*soldier, IsImplantSlot(kind) ? kind : -1);
    return true;
}

bool CEquipmentManager::DropIntoComposition(SEquipTransaction& t)
{
    if (!modifier || !mouse || t.simple.size() != 1)
        return false;
    SEquipTransactionSimpleData& e = t.simple.front();
    if (e.sourceLocation != SLOT_MOUSE_BAG)
        return false;
    // From here on the item is out of the bag, so each way out must place it somewhere or go
    // through refuse, which puts it back and answers false.
    std::unique_ptr<CItem> item = mouse->TakeFirstItem(SLOT_MOUSE_BAG);
    if (!item)
        return false;
    item->tagId = e.itemId;
    auto refuse = [&]() {
        PutIntoMouse(std::move(item));
        return false;
    };
    if (!IsItemResearched(item.get(), nullptr)) {
        if (!t.dontShowMessage)
            ShowHandlingRequired(*item);
        return refuse();
    }

    const char* slot2 = GetSlotName(SLOT_DRON_SLOT1 + 1);
    const char* slot3 = GetSlotName(SLOT_DRON_SLOT3);
    const bool twoHanded = item->IsTwoHanded();
    int target = e.targetLocation;
    bool clearSlot3 = false;
    // A two-handed item takes up kinds 21 and 22 together and is attached at 21, even when dropped
    // on 22. If both are held the drop is refused, since it would push out two items and the bag
    // gets one in exchange. If only 22 is held, that place is cleared first.
    if (twoHanded && (target == SLOT_DRON_SLOT1 + 1 || target == SLOT_DRON_SLOT3)) {
        target = SLOT_DRON_SLOT1 + 1;
        const bool held2 = modifier->GetAttached(slot2) != nullptr;
        const bool held3 = modifier->GetAttached(slot3) != nullptr;
        if (held2 && held3)
            return refuse();
        clearSlot3 = held3;
    }
    // A two-handed item in 21 also blocks 22, so nothing can be dropped there beside it.
    if (target == SLOT_DRON_SLOT3)
        if (const CItem* held2 = modifier->GetAttached(slot2); held2 && held2->IsTwoHanded())
            return refuse();
    if (twoHanded && target == SLOT_DRON_SLOT1)
        return refuse();

    const char* place = GetSlotName(target);
    std::unique_ptr<CItem> result;
    // Asked before 22 is cleared, so a refusal leaves the composition as it was.
    if (modifier->CanAttach(place, item.get())) {
        std::unique_ptr<CItem> fromSlot3 = clearSlot3 ? modifier->Detach(slot3) : nullptr;
        result = modifier->Attach(place, std::move(item));
        // Example: 21 is empty and 22 holds an item. The two-handed one is attached at 21, the
        // item from 22 becomes the result for the mouse bag, and the entry reports 22, the place
        // that item came from.
        if (!result && fromSlot3) {
            result = std::move(fromSlot3);
            target = SLOT_DRON_SLOT3;
        } else if (fromSlot3) {
            PutIntoMouse(std::move(fromSlot3));
        }
        e.targetLocation = target;
        if (head && GetActiveUnit())
            head->RefreshTokenInventory(*GetActiveUnit(), -1);
    } else if (item->IsAmmo() && compositionOwner && compositionOwner->IsDrone()) {
        CItem* weapon = modifier->GetAttached(place);
        // Ammunition that cannot be attached as a part may still be loaded into the firearm at
        // that place, but only when a drone is being composed. The entry keeps its target, and the
        // reload mark tells the caller what happened.
        if (!weapon || !weapon->IsFirearm() || !weapon->CanLoad(*item))
            return refuse();
        result = weapon->Load(std::move(item));
        // Ammunition handed back with no rounds left is dropped here, so the player does not end
        // up holding an empty clip.
        if (result && result->IsAmmo() && result->ammoState.rounds <= 0)
            result.reset();
        t.reload = true;
        compositionOwner->SyncDroneBody();
    } else {
        return refuse();
    }
    PutIntoMouse(std::move(result));
    return true;
}
