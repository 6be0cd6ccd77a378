/*
 * Moves items between the store, the soldiers' inventories, the ship's slots and the composition
 * frame, with the mouse bag as the station in between. An item is first taken into the bag, then a
 * transaction tries to place it at its target; a refused item returns to the bag, and whatever the
 * placement displaces goes there too. Applying a token inventory repeats this pair of steps for
 * each listed item. Most of the work concerns currentSoldier, which the re-equipping methods
 * exchange for a while and then put back.
 */
#include "game/strat/economy/CEquipmentManager.h"

#include "game/globe/world/SpaceShip.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/CItemModifier.h"
#include "game/items/Equipment.h"
#include "game/items/ItemServices.h"
#include "game/items/SEquipTransaction.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/economy/CStore.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/economy/CTokenInventory.h"
#include "olk/CLocString.h"

#include <algorithm>

namespace {

// Soldiers in this state are passed over by ReequipSquadFromTokens and keep what they carry.
constexpr int HEALTH_STATE_OUT = 3;

// An inventory with a single bag slot. The kind is set before NameFromKind, which takes the name
// from it.
std::unique_ptr<CInventory> MakeMouse()
{
    auto mouse = std::make_unique<CInventory>();
    mouse->kind = 0;   // "Mouse"
    mouse->slots.emplace_back(SLOT_MOUSE_BAG);
    mouse->NameFromKind();
    mouse->slots.back().NameFromKind();
    return mouse;
}

// The number of conversions in a translated format, when each is a plain text conversion (%s,
// %ls, %S) or a literal "%%"; -1 as soon as one is anything else.
int CountTextConversions(const olk::CWString& format)
{
    const char16_t* p = format.c_str();
    int count = 0;
    for (; *p; ++p) {
        if (*p != u'%')
            continue;
        ++p;
        if (*p == u'%')
            continue;
        if (*p == u'l')
            ++p;
        // Widths, positions and other types are refused here: "%s: %ls, 100%%" counts 2, while
        // "%d" or "%5s" gives -1. A lone % at the end also stops here, since p then stands on the
        // terminator, and so the loop does not step past it.
        if (*p != u's' && *p != u'S')
            return -1;
        ++count;
    }
    return count;
}

// The format with its text conversions replaced by the arguments in order.
olk::CWString FillTextConversions(const olk::CWString& format, const std::vector<olk::CWString>& args)
{
    olk::CWString out;
    size_t next = 0;
    for (const char16_t* p = format.c_str(); *p; ++p) {
        if (*p != u'%') {
            out.Append(*p);
            continue;
        }
        // Relies on CountTextConversions having accepted the format: what follows the % is taken
        // to be %, s, S or l with one of these, and is skipped unchecked.
        ++p;
        if (*p == u'%') {
            out.Append(u'%');
            continue;
        }
        if (*p == u'l')
            ++p;
        if (next < args.size())
            out.Append(args[next++]);
    }
    return out;
}

// The composition frame's traffic with the store: pieces go in through the manager's return (loaded
// ammunition first, selections following) and come out one at a time in the store's count kind.
class FrameStoreRules : public IItemHandlingRules
{
public:
    // Keeps the manager and not its store, so each call uses the store the manager has at that
    // moment.
    explicit FrameStoreRules(CEquipmentManager& manager) : m_manager(manager) {}

    // Only lowers the store's count; no item is handed out. False means that there is no store, no
    // matching entry or nothing taken.
    bool TakeOneFromStore(const CItem& item) override
    {
        CStore* store = m_manager.store;
        CStoreItem* entry = store ? store->FindMatching(item, true, true) : nullptr;
        if (!entry)
            return false;
        // Ammunition is counted in rounds: a clip of 30 takes 30 pieces from the store, an empty
        // one still takes 1.
        const int pieces = item.IsAmmo() ? std::max(item.ammoState.rounds, 1) : 1;
        return entry->TakeCount(store->countKind, pieces) > 0;
    }

    CItem* HandToStore(std::unique_ptr<CItem>& item) override
    {
        const int storeId = m_manager.ReturnToStore(item);
        int index = 0;
        return storeId >= 0 && m_manager.store ? m_manager.store->FindById(storeId, index) : nullptr;
    }

private:
    CEquipmentManager& m_manager;
};

}   // namespace

// ---- selections ------------------------------------------------------------------------------

CEquipmentManager::CEquipmentManager()
    : mouse(MakeMouse()), m_frameRules(std::make_unique<FrameStoreRules>(*this)),
      m_frame(std::make_unique<CItemModifier>())
{
    // The frame gets a plain pointer to the rules; the manager owns both objects, and modifier is
    // likewise only a pointer to the frame.
    m_frame->SetHandlingRules(m_frameRules.get());
    modifier = m_frame.get();
}

CEquipmentManager::~CEquipmentManager() = default;

CItem* CEquipmentManager::GetMouseItem() const
{
    return mouse ? mouse->GetSlotItem(0, SLOT_MOUSE_BAG) : nullptr;
}

void CEquipmentManager::ReturnMouseItem()
{
    // The store is checked before the item is taken out, so without a store it stays in the bag.
    if (!mouse || !store)
        return;
    if (std::unique_ptr<CItem> item = mouse->TakeFirstItem(SLOT_MOUSE_BAG))
        store->AddReturnedItem(std::move(item));
}

void CEquipmentManager::PutIntoMouse(std::unique_ptr<CItem> item)
{
    if (!item)
        return;
    if (!mouse)
        mouse = MakeMouse();
    CEquipSlot* slot = mouse->SlotOfKind(SLOT_MOUSE_BAG);
    if (!slot) {
        mouse->slots.emplace_back(SLOT_MOUSE_BAG);
        slot = &mouse->slots.back();
    }
    int x = 0, y = 0;
    if (slot->PreparePlacement(item.get(), x, y, false)) {
        // CommitPlacement takes the item by reference and empties the pointer when it accepts it;
        // an item still held afterwards was not placed.
        std::unique_ptr<CItem> displaced = slot->CommitPlacement(item);
        if (displaced && store)
            store->AddReturnedItem(std::move(displaced));
    }
    if (!item)
        return;
    // The bag could not make room (no store for what it held): the item is the player's, so it
    // goes to the store, or stays in the bag beside the others.
    if (store) {
        store->AddReturnedItem(std::move(item));
        return;
    }
    InventoryItem entry;
    entry.item = std::move(item);
    slot->entries.push_back(std::move(entry));
}

// Takes an item out of the store and gives it an id of its own. tag is written only on success, so
// after a failure the caller's value is unchanged.
std::unique_ptr<CItem> CEquipmentManager::TakeNewFromStore(int storeId, int& tag)
{
    int count = -1;
    std::unique_ptr<CItem> copy = TakeFromStore(storeId, count);
    if (!copy)
        return nullptr;
    const int id = NextItemId(1);
    // Without a free id the copy could not be told apart from others, so it goes back to the store
    // instead of being lost.
    if (id < 0) {
        ReturnToStore(copy);
        return nullptr;
    }
    if (copy->HasFirearmAnywhere() && head)
        head->LoadAmmoFromStore(*copy);
    tag = id;
    copy->tagId = tag;
    return copy;
}

// The kind decides where the item comes from: 0 and 1 the store, 33 to 38 the ship's slots, any
// other the open composition frame or else the current soldier. The ship's range is tested before
// the frame, so it works while a composition is open. The result is the id passed in, except for a
// store item, which returns its new tag.
int CEquipmentManager::TakeToMouseBag(int id, int kind, CItem** out)
{
    if (out)
        *out = nullptr;
    std::unique_ptr<CItem> item;
    int result = id;
    if (kind == 0 || kind == 1) {
        int tag = id;
        item = TakeNewFromStore(id, tag);
        if (!item)
            return id;
        result = tag;
    } else if (kind >= 33 && kind <= 38) {
        if (CInventory* shipSlots = spaceShip ? spaceShip->GetInventory() : nullptr)
            item = shipSlots->RemoveItemById(id, kind);
    } else if (modifierActive && modifier) {
        item = modifier->Detach(GetSlotName(kind));
    } else if (currentSoldier && currentSoldier->GetInventory()) {
        item = currentSoldier->GetInventory()->RemoveItemById(id, kind);
        if (head)
            head->RefreshTokenInventory(*currentSoldier, -1);
    }
    // The plain pointer is remembered because PutIntoMouse takes the item over and may pass it on
    // to the store. It is only compared with the bag's item, and out stays null if the two differ.
    CItem* placed = item.get();
    PutIntoMouse(std::move(item));
    if (out)
        *out = placed && GetMouseItem() == placed ? placed : nullptr;
    return result;
}

int CEquipmentManager::TakeSelectedToMouseBag(int id, int kind, CItem** out)
{
    const int result = TakeToMouseBag(id, kind, out);
    // Only the location of the selection changes; it keeps its id and so follows the item into the
    // bag.
    if (id == lastPrimarySelection.tagInt)
        lastPrimarySelection.eLocation = SLOT_MOUSE_BAG;
    else if (id == lastSecondarySelection.tagInt)
        lastSecondarySelection.eLocation = SLOT_MOUSE_BAG;
    return result;
}

// ---- transactions ---------------------------------------------------------------------------

bool CEquipmentManager::ExecuteTransaction(SEquipTransaction& t)
{
    if (t.simple.empty())
        return false;
    // A copy, because t is handed on to DropIntoComposition before these values are compared with
    // the selections.
    const SEquipTransactionSimpleData e = t.simple.front();
    if (modifierActive) {
        // The composition frame accepts one plain move at a time; quick equipping and multi-part
        // transactions are refused while it is open.
        if (t.quickEquip || t.simple.size() != 1 || !DropIntoComposition(t))
            return false;
        // The item has become part of the composition, so a selection that names it at its old
        // place is cleared. Id and location must both match.
        if (e.itemId == lastPrimarySelection.tagInt && e.sourceLocation == lastPrimarySelection.eLocation)
            lastPrimarySelection = SEquipSelection();
        else if (e.itemId == lastSecondarySelection.tagInt &&
                 e.sourceLocation == lastSecondarySelection.eLocation)
            lastSecondarySelection = SEquipSelection();
        return true;
    }
    if (t.quickEquip)
        return QuickEquip(t);
    CStratUnit* soldier = GetActiveUnit();
    CInventory* slots = GetActiveUnitInventory();
    if (!slots || e.sourceLocation != SLOT_MOUSE_BAG || !mouse)
        return false;
    // From here on the item is out of the bag, so each refusal below has to put it back.
    std::unique_ptr<CItem> r = mouse->TakeFirstItem(SLOT_MOUSE_BAG);
    if (!r)
        return false;
    r->tagId = e.itemId;

    const bool canUse = CanUnitUseItem(*soldier, *r);
    const bool techOk = IsItemResearched(r.get(), nullptr);
    int x = e.x, y = e.y, kind = e.targetLocation;
    bool placeable = slots->CanPlaceItem(r.get(), x, y, kind, false);

    if (canUse && placeable && r->IsArmour())
        RemoveHelmetForHeavyArmour(*r);
    // A drone's body is not placed by hand. Clearing placeable also suppresses both messages
    // below, as they are shown only for an item that would fit.
    if (r->IsDroneBody())
        placeable = false;

    // At most one message appears, and missing research goes before missing ability.
    if (!techOk && !t.dontShowMessage && placeable)
        ShowHandlingRequired(*r);
    else if (!canUse && !t.dontShowMessage && placeable)
        ShowAbilityRequired(*r);

    // A researched item the soldier cannot use may still be carried in the slots from
    // SLOT_LEFT_HAND to SLOT_BACKPACK: the ability message is shown, yet the move goes on.
    // Elsewhere the same item is refused.
    const bool carried = kind >= SLOT_LEFT_HAND && kind <= SLOT_BACKPACK;
    if (!placeable || !techOk || (!canUse && !carried)) {
        PutIntoMouse(std::move(r));
        return false;
    }

    // Asked before PlaceItem, while the loading is still pending.
    t.reload = slots->IsLoadIntoPending(kind);
    CItem* moved = r.get();
    std::unique_ptr<CItem> displaced = slots->PlaceItem(r, kind);
    // Loaded ammunition may have been merged away; the screens refresh the weapon in that case.
    t.item = r || t.reload ? nullptr : moved;
    if (r)   // not taken after all: the player keeps it in the bag
        PutIntoMouse(std::move(r));
    CItem* out = displaced.get();
    if (displaced)
        PutIntoMouse(std::move(displaced));
    if (out && GetMouseItem() != out)
        out = nullptr;   // merged into the store on its way

    if (t.reEquipTokenUnits && head)
        head->RefreshTokenInventory(*soldier, IsImplantSlot(e.targetLocation) ? e.targetLocation : -1);
    UpdateSelectionsAfterMove(t, out);
    return true;
}

void CEquipmentManager::ReturnEquipmentToStore(CStratUnit& soldier)
{
    CInventory* slots = soldier.GetInventory();
    // Both are checked before anything is dropped, so the items leave the soldier only when there
    // is a store to receive them.
    if (!slots || !store)
        return;
    std::vector<std::unique_ptr<CItem>> items;
    slots->DropAllItems(items);
    for (std::unique_ptr<CItem>& item : items)
        store->AddReturnedItem(std::move(item));
}

// Strips the soldier and dresses him again from the list, as far as the store can supply it.
// Without a list he stays stripped.
void CEquipmentManager::ApplyTokenInventory(CStratUnit* soldier, CTokenInventory* tokens)
{
    if (!soldier)
        return;
    SEquipTransaction t;
    t.simple.push_back({});
    // Keeps ExecuteTransaction from refreshing token inventories while one of them is being
    // applied.
    t.reEquipTokenUnits = false;
    // Comes before the search so that the soldier's own former items are in the store and can be
    // found again.
    ReturnEquipmentToStore(*soldier);
    if (!tokens || !store)
        return;

    CStratUnit* remembered = currentSoldier;
    currentSoldier = soldier;
    for (CTokenInventorySlot& slot : tokens->slots) {
        bool placedAny = false;
        size_t j = 0;
        while (j < slot.items.size()) {
            const CTokenItem& listed = slot.items[j];
            CStoreItem* entry = listed.item ? store->FindMatching(*listed.item, true, true) : nullptr;
            if (!entry) {
                // A missing item is struck from the list only while nothing in this slot has been
                // placed yet. With A missing, B placed and C missing, A is removed, and B and C
                // stay listed.
                if (!placedAny) {
                    tokens->RemoveItem(int(j), slot.eLocation);
                    continue;   // the next item moved into place j
                }
                ++j;
                continue;
            }
            const int tag = TakeToMouseBag(entry->storeItemId, 0, nullptr);
            SEquipTransactionSimpleData& e = t.simple.front();
            // The same element serves each item, so it is reset first and nothing is carried over
            // from the item before.
            e = SEquipTransactionSimpleData();
            e.itemId = tag;
            e.sourceLocation = SLOT_MOUSE_BAG;
            e.targetLocation = slot.eLocation;
            e.x = listed.posX;
            e.y = listed.posY;
            // A refused transaction leaves the item in the mouse bag, so the branch below empties
            // the bag before the next listed item is taken. If nothing came out of the store, the
            // bag is empty and there is nothing to return.
            if (ExecuteTransaction(t)) {
                placedAny = true;
            } else if (mouse) {
                // The soldier cannot take it: it goes back to the store.
                if (std::unique_ptr<CItem> back = mouse->TakeFirstItem(SLOT_MOUSE_BAG))
                    store->AddReturnedItem(std::move(back));
            }
            ++j;
        }
    }
    currentSoldier = remembered;
}

void CEquipmentManager::ReequipSquadFromTokens(const CTokenSquad& squad)
{
    if (!head)
        return;
    CStratUnit* remembered = currentSoldier;
    for (CStratUnit* soldier : head->GetSoldiers()) {
        if (!soldier || soldier->IsDrone() || !head->IsSquadOrCrewMember(*soldier) ||
            head->GetHealthState(*soldier) == HEALTH_STATE_OUT)
            continue;
        currentSoldier = soldier;
        // A soldier for whom Find gives null is stripped as well, because ApplyTokenInventory
        // returns the equipment before it looks at the list.
        ApplyTokenInventory(soldier, squad.tokenInventories.Find(soldier->id));
    }
    // Follows the loop, so the squad is rebuilt after the soldiers have been given their
    // equipment.
    head->RebuildActiveSquad(squad);
    currentSoldier = remembered;
}

void CEquipmentManager::ShowAbilityRequired(const CItem& item)
{
    if (!currentSoldier || !head)
        return;
    const std::vector<int> abilities = item.CollectRequiredAbilities();
    // Only the first required ability is named, and ability 1 stands in when the item lists none.
    const int ability = abilities.empty() ? 1 : abilities.front();
    olk::CLocString body("ID_BODY_TEXT_ABILITY_REQUIRED");
    olk::CLocString caption("ID_CAPTION_TEXT_ABILITY_REQUIRED");
    itemsvc::Translate(body, "ScrollDialogWnd");
    itemsvc::Translate(caption, "ScrollDialogWnd");
    // The translation is a format for three texts; one with other conversions is shown as it
    // stands rather than fed to a formatter with arguments it does not expect.
    olk::CWString text = body.GetText();
    if (CountTextConversions(text) == 3)
        text = FillTextConversions(text, {currentSoldier->name.GetText(), item.GetName().GetText(),
                                          head->GetAbilityName(ability)});
    // 0x20400 is 0x20000 plus 0x400, which StratGameDialogMessage calls ICON_ALERT and
    // BUTTON_CONFIRM.
    head->ShowMessageDialog(text, caption.GetText(), 0x20400, 4);
}

// ---- soldiers' models ------------------------------------------------------------------------

void CEquipmentManager::AttachUnitModels(CSceneObject* scene)
{
    if (barracks)
        barracks->ShowUnitsInScene(scene);
}

void CEquipmentManager::AttachActiveUnitModel(CSceneObject* scene)
{
    if (barracks)
        barracks->ShowActiveUnitInScene(scene);
}

void CEquipmentManager::RefreshUnitModels(CSceneObject* scene)
{
    // The null check matters for the comparison below: a unit shown nowhere may have a null scene
    // and would otherwise match.
    if (!barracks || !scene)
        return;
    // A soldier shown there is built again from his equipment; the hidden ones wait until shown.
    for (const std::unique_ptr<CStratUnit>& unit : barracks->unitList)
        if (unit && unit->scene == scene && unit->node && !unit->IsBodyHidden()) {
            unit->AttachToScene(nullptr, scene, 0);
            unit->Show();
        }
}
