// What a unit itself does with its equipment: the rounds in its hands, where the ammunition for a
// weapon is found, whether both hands fire together, the fire-mode change and the replacement of a
// thrown weapon.

#include "game/items/CGroundInventory.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/SEquipTransaction.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/units/combat/CTactEquipment.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"

namespace {

// Reads and changes what a unit carries. Round counts and ammunition searches first go from a
// weapon to the item behind its current fire mode. Searches then walk the slot kinds in a fixed
// order and stop at the first match. Moves inside the inventory are described as an
// SEquipTransaction: some methods build one, and OnEquip runs one on the inventory chosen by its
// state index. Picked-up items are placed directly, and whatever finds no room goes on to the
// ground under the unit.
constexpr int SLOT_LEFT = 3;
constexpr int SLOT_RIGHT = 4;
constexpr int SLOT_BELT_KIND = 5;
constexpr int SLOT_BACKPACK_KIND = 6;
constexpr int ABILITY_BOTH_HANDS = 21;

// The item that fires: the one its current fire mode names, else the item itself.
const CItem* Firing(const CItem* item)
{
    // Null passes through, so callers can hand in an empty hand and test only the result. A mode
    // without an item of its own falls back to the weapon itself.
    if (!item)
        return nullptr;
    if (item->HasModes())
        if (const CItemModeEntry* mode = item->GetModes().GetCurrentMode())
            if (mode->item)
                return mode->item;
    return item;
}

// The items of a slot in slot order.
template <class Visit>
const CItem* FirstInSlot(CInventory& inventory, int kind, Visit accept)
{
    // Empty positions are skipped, and the lowest index that passes the test wins.
    const int count = inventory.CountItemsInSlot(kind);
    for (int i = 0; i < count; ++i)
        if (const CItem* item = inventory.GetSlotItem(i, kind))
            if (accept(*item))
                return item;
    return nullptr;
}

}   // namespace

int CTactUnit::GetHandRounds(int hand, int which) const
{
    const CItem* item = Firing(GetHandItem(hand, which, false));
    if (!item)
        return 0;
    // A firearm with nothing loaded counts as 0 and never reaches the self-ammo test.
    if (item->IsFirearm())
        return item->GetFirearm().loadedAmmo ? item->GetFirearm().GetRounds() : 0;
    if (item->IsSelfammo())
        return item->GetSelfammo().charge;
    return 0;
}

// The fallback is 1 where GetHandRounds falls back to 0, so an empty hand reads as 0 of 1.
int CTactUnit::GetHandRoundCapacity(int hand, int which) const
{
    const CItem* item = Firing(GetHandItem(hand, which, false));
    if (!item)
        return 1;
    if (item->IsFirearm() && item->GetFirearm().loadedAmmo)
        return item->GetFirearm().GetMaxRounds();
    if (item->IsSelfammo())
        return item->GetSelfammo().GetCapacity();
    return 1;
}

// Decides by the load of the current mode's item. With 12 of 30 rounds only the same ammunition
// will do, with 0 anything the holder accepts, and with 30 of 30 the result is null.
const CItem* CTactUnit::FindAmmunitionIn(int slotKind, CInventory& inventory, const CItem& weapon)
{
    if (!inventory.HasSlot(slotKind) || !weapon.IsFirearm() || !weapon.HasModes())
        return nullptr;
    const CItemModeEntry* mode = weapon.GetModes().GetCurrentMode();
    if (!mode || !mode->item)
        return nullptr;
    const CItemAmmoCounter holder = mode->item->GetLoadedHolder();
    const CItem* loaded = holder.GetLoaded();
    const int rounds = holder.GetRounds();
    if (loaded && rounds > 0 && rounds != holder.GetCapacity())
        return FirstInSlot(inventory, slotKind, [&](const CItem& i) {
            // -1 never counts as a match, so two items that both carry it are not taken for the
            // same kind.
            return i.GetEquipmentInt404() != -1 && i.GetEquipmentInt404() == loaded->GetEquipmentInt404();
        });
    if (!loaded || rounds < 1)
        return FirstInSlot(inventory, slotKind, [&](const CItem& i) { return holder.Accepts(&i, false); });
    return nullptr;   // a full load wants nothing
}

// Belt comes before backpack, and the right hand is the last resort. slotKind is written only on
// success, so the caller must not read it after a null result.
const CItem* CTactUnit::FindAmmunition(const CItem& weapon, CInventory& inventory, int& slotKind)
{
    for (int kind : {SLOT_BELT_KIND, SLOT_BACKPACK_KIND, SLOT_RIGHT})
        if (const CItem* found = FindAmmunitionIn(kind, inventory, weapon)) {
            slotKind = kind;
            return found;
        }
    return nullptr;
}

bool CTactUnit::CanUseBothHands(int which) const
{
    const CCharacter* c = m_stratUnit ? m_stratUnit->GetCharacter() : nullptr;
    if (!c || !c->trainings.HasAbility(ABILITY_BOTH_HANDS))
        return false;
    return CItem::IsDualWieldPair(GetHandItem(2, which, true), GetHandItem(1, which, true));
}

void CTactUnit::OnFireModeChange(int which)
{
    CItem* r = GetHandItem(2, which, false);
    CItem* l = GetHandItem(1, which, false);
    // Steps to the following mode and wraps round: with three modes, index 2 gives (2 + 1) % 3 =
    // 0. The division needs at least one mode, hence the HasModes test before each call.
    const auto next = [](CItem& item) {
        CItemModes& modes = item.GetModes();
        modes.SelectMode((modes.currentMode + 1) % modes.GetCount());
    };
    if (r && r->HasModes()) {
        next(*r);
        // The left weapon takes over the right one's index instead of stepping itself, which
        // brings a pair back in line: right 0 to 1, left 2 to 1. When both hands return the same
        // item, it must not be handled twice.
        if (l && l != r && l->HasModes() && l->HasSameModeKinds(r))
            l->GetModes().SelectMode(r->GetModes().currentMode);
    } else if (l && l->HasModes()) {
        next(*l);
    }
}

bool CTactUnit::ReequipSimilarWeapon(const CItem& item, CInventory& inventory)
{
    // Works only for an empty right hand, so nothing has to be moved out of the way.
    if (!inventory.HasSlot(SLOT_RIGHT) || inventory.CountItemsInSlot(SLOT_RIGHT) > 0)
        return false;
    for (int kind : {SLOT_LEFT, SLOT_BELT_KIND, SLOT_BACKPACK_KIND}) {
        const CItem* found = FirstInSlot(inventory, kind, [&](const CItem& i) {
            return i.GetEquipmentInt404() != -1 && i.GetEquipmentInt404() == item.GetEquipmentInt404();
        });
        if (!found)
            continue;
        SEquipTransaction t;
        t.ResetSimple();
        // Writing by index relies on ResetSimple having left an entry in the list.
        t.simple[0].itemId = found->tagId;
        t.simple[0].sourceLocation = kind;
        t.simple[0].targetLocation = SLOT_RIGHT;
        t.endHandheld = item.IsTwoHanded() ? 2 : 1;
        // Equip reports success as 0. The first slot kind with a match settles the outcome; if the
        // order is refused, later kinds are not tried.
        return m_unitMng && m_unitMng->Equip(id, t, true, false) == 0;
    }
    return false;
}

// Takes ownership, so on every false return the item is destroyed with the parameter.
bool CTactUnit::DropItemToGround(std::unique_ptr<CItem> item)
{
    if (!item)
        return false;
    const CPlatformMng* map = Platforms();
    CGroundInventory* ground = m_unitMng ? m_unitMng->GetGroundInventory() : nullptr;
    std::vector<SFieldId> fields;
    if (map && map->IsValidField(currentData->field))
        map->CollectFootprintFields(currentData->field, currentData->shapeId, fields, false);
    if (!ground || fields.empty())
        return false;   // nowhere to put it: it is destroyed
    // Every field of the footprint is asked, not only the first: the pile is drawn among them.
    std::vector<SFieldId> taking;
    for (const SFieldId& f : fields)
        if (ground->CanDropItem(item.get(), f))
            taking.push_back(f);
    if (taking.empty())
        return false;
    ground->DropItemOnRandomField(item, taking, true);
    if (m_unitMng)
        m_unitMng->SimulatePlayerPlans();
    return true;
}

// True means the item was stored or, failing that, landed on the ground. Without an inventory it
// is destroyed.
bool CTactUnit::PickUpItem(std::unique_ptr<CItem> item)
{
    CInventory* inventory = m_stratUnit ? m_stratUnit->GetInventory() : nullptr;
    if (!item || !inventory)
        return false;
    if (placed && m_unitMng)
        m_unitMng->Stop(id, false);
    int kind = item->IsAmmo() ? SLOT_BACKPACK_KIND : CInventory::GetSlotTypeForItem(item.get());
    int x = 0, y = 0;
    // CanPlaceItem is handed kind itself, so the wanted kind is kept to let the second attempt
    // start from the same slot and position 0, 0.
    const int wanted = kind;
    bool fits = inventory->CanPlaceItem(item.get(), x, y, kind, true);
    if (!fits) {
        kind = wanted;
        x = y = 0;
        fits = inventory->CanPlaceItem(item.get(), x, y, kind, false);
    }
    if (!fits)
        return DropItemToGround(std::move(item));   // it fits nowhere on the unit: it goes underfoot
    std::unique_ptr<CItem> displaced = inventory->PlaceItem(item, kind);
    // The item that had to make room is dropped separately; the pickup counts as done whatever
    // becomes of it.
    if (displaced)
        DropItemToGround(std::move(displaced));
    if (m_unitMng)
        m_unitMng->SimulatePlayerPlans();
    return true;
}

// ---------------------------------------------------------------------------------------------
// The equipment entry
// ---------------------------------------------------------------------------------------------


void CTactUnit::OnEquip(const CAtomicPlan& entry, int phase, int which)
{
    const CEquipParam* p = entry.GetParam<CEquipParam>(CActionParam::EQUIP);
    UnitPredictData* d = GetPredictData(which);
    CUnitMng* units = GetUnitMng();
    // Acts in phase 0 only; any other phase leaves the inventory alone.
    if (phase != 0 || !p || !d || !d->inventory || !units)
        return;
    const CPlatformMng* map = Platforms();
    std::vector<SFieldId> fields;
    if (map && map->IsValidField(entry.field))
        map->CollectFootprintFields(entry.field, 0, fields, false);
    // The order's own field stands in when no footprint could be collected, so drops still have a
    // target.
    if (fields.empty() && entry.field.IsSet())
        fields.push_back(entry.field);
    // The order's moves run on a copy: the plan entry keeps its transaction for the planned state
    // and the save.
    SEquipTransaction t = p->transaction;
    t.item = nullptr;
    // Without a ground (no ground manager) the moves inside the inventory still run; what would
    // land on the ground is dropped with the scratch pile.
    CGroundInventory scratch;
    units->GetEquipment().ApplyToReal(t, *d->inventory, d->ground ? *d->ground : scratch, fields, which == 0);
}

bool CTactUnit::PrepareEquipTransaction(SEquipTransaction& out, int itemId, bool usePlanned) const
{
    // The planned state is used only for a placed player unit; otherwise the request falls back to
    // state 0.
    const UnitPredictData* d = GetPredictData(usePlanned && IsPlacedPlayerUnit() ? 1 : 0);
    CInventory* inventory = d ? d->inventory : nullptr;
    if (!inventory || !inventory->HasSlot(SLOT_RIGHT) || inventory->HasItem(itemId, SLOT_RIGHT))
        return false;
    int from = -1;
    for (int kind : {SLOT_LEFT, SLOT_BELT_KIND, SLOT_BACKPACK_KIND})
        if (inventory->HasItem(itemId, kind)) {
            from = kind;
            break;
        }
    if (from < 0)
        return false;
    const InventoryItem* entry = inventory->EntryById(itemId, from);
    // Written only after all checks have passed, so on false the caller's transaction is
    // unchanged.
    out = SEquipTransaction();
    out.simple.clear();
    // What the right hand holds changes places with the item.
    if (const CItem* held = inventory->GetRightHandItem()) {
        // This move goes in first, so in list order the hand is emptied before it is filled. The
        // held item gets the place the wanted one leaves: with that at 2, 1 on the belt, the held
        // item goes to 2, 1 on the belt.
        SEquipTransactionSimpleData away;
        away.itemId = held->tagId;
        away.sourceLocation = SLOT_RIGHT;
        away.targetLocation = from;
        away.x = entry ? entry->posX : 0;
        away.y = entry ? entry->posY : 0;
        out.simple.push_back(away);
    }
    SEquipTransactionSimpleData into;
    into.itemId = itemId;
    into.sourceLocation = from;
    into.targetLocation = SLOT_RIGHT;
    out.simple.push_back(into);
    const CItem* item = entry ? entry->item.get() : nullptr;
    out.endHandheld = item && item->IsTwoHanded() ? 2 : 1;
    return true;
}
