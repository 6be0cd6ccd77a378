/*
 * Edits the equipment of the members on copies and turns the result into orders for the units.
 * BeginEditing copies the inventory and surrounding ground of each member that has a soldier;
 * ApplyToMember then changes those copies, fills or empties the one mouse bag that the members
 * share, and records each successful move. Commit hands the edited copies, their snapshots and the
 * record to CInventoryPacker and issues the resulting transactions through Equip, while Revert
 * throws the copies away. ApplyToReal carries out a transaction on an inventory and ground passed
 * in, with no record and no mouse bag.
 */
#include "game/units/combat/CTactEquipment.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CGroundInventory.h"
#include "game/items/CInventory.h"
#include "game/items/CInventoryPacker.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/map/grids/CGroundMng.h"
#include "game/strat/economy/CResearch.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/core/CTactGame.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/unit/CTactUnit.h"
#include "olk/LogFacility.h"

#include <cstring>

// Zero counts as a value here; only a negative number or a missing influencer means that the mode
// has none.
bool HasModeRoundValue(const CItemWeapon& mode)
{
    const Influencer* templ = mode.GetInfluencer();
    return templ && templ->rounds >= 0;
}

// Multiplies the mode's own value by that of each item down the loaded chain. A mode with 3 rounds
// and a loaded item with 10 gives 30. A mode without a value starts from 1, so the loaded items
// still count.
int GetModeRoundCount(const CItemWeapon& mode)
{
    long long count = HasModeRoundValue(mode) ? mode.GetInfluencer()->rounds : 1;
    // Each loaded item multiplies by its own value; a chain never runs long, but stop on a loop.
    const CItemWeapon* loaded = mode.EligibleLoaded();
    for (int depth = 0; loaded && depth < 16; ++depth, loaded = loaded->EligibleLoaded()) {
        // An item without a value is passed over and leaves the product as it was, but the walk
        // goes on to whatever is loaded in it.
        if (HasModeRoundValue(*loaded))
            count *= loaded->GetInfluencer()->rounds;
        // The limit applies after each factor, so the product cannot keep growing along the chain:
        // 2000 times 1000 is cut to 1000000 before the next item multiplies it.
        if (count > 1000000)
            count = 1000000;
    }
    // A value of 0 anywhere in the chain makes the product 0, which is raised to 1 here, so
    // callers get at least one round.
    return count < 1 ? 1 : int(count);
}

// Unlike GetModeRoundCount, this gives 1 as soon as the current mode has no value of its own,
// whatever is loaded in it. An item without modes gives 1 too.
int GetAttackRoundCount(const CItem& item)
{
    const CItemWeapon* mode = item.HasModes() ? GetCurrentWeapon(item) : nullptr;
    return mode && HasModeRoundValue(*mode) ? GetModeRoundCount(*mode) : 1;
}

namespace {

// Slot kinds run from 0 to 39; HasValidKinds refuses anything outside that range.
constexpr int KIND_COUNT = 40;

bool IsKind(int kind)
{
    return kind >= 0 && kind < KIND_COUNT;
}

// Hands, belt and backpack: what a soldier may carry without being able to use it.
bool IsCarrySlot(int kind)
{
    // This is a range test, so it depends on the carry slots being numbered in one unbroken run
    // from the left hand to the backpack.
    return kind >= SLOT_LEFT_HAND && kind <= SLOT_BACKPACK;
}

// A copy never shows the real item's nodes: they belong to the scene of the item it was made from.
void ForgetNodes(CItem& item)
{
    item.modelNode = nullptr;
    item.groundNode = nullptr;
}

// Every entry names slot kinds of the table; a transaction from a crafted save may not.
bool HasValidKinds(const SEquipTransaction& t)
{
    // One bad entry refuses the whole transaction. Callers check this before they touch an
    // inventory, so a refused transaction has moved nothing.
    for (const SEquipTransactionSimpleData& e : t.simple)
        if (!IsKind(e.sourceLocation) || !IsKind(e.targetLocation)) {
            olk::CAssertReturnScope returning;
            OLK_REPORT("equip transaction of item %d moves between slot kinds %d and %d\n", e.itemId,
                       e.sourceLocation, e.targetLocation);
            return false;
        }
    return true;
}

// The record of a move: the transaction without the item pointer, which points into copies.
SEquipTransaction Recorded(const SEquipTransaction& t)
{
    SEquipTransaction copy(t);
    copy.item = nullptr;
    return copy;
}

// The entry {id, from, MouseBag} at (0, 0).
SEquipTransaction PickUpRecord(int id, int from)
{
    SEquipTransaction t;
    t.ResetSimple();
    t.simple[0].itemId = id;
    t.simple[0].sourceLocation = from;
    t.simple[0].targetLocation = SLOT_MOUSE_BAG;
    return t;
}

// The ground item with the tag, out of its pile; field receives the pile's field.
std::unique_ptr<CItem> TakeFromGround(CGroundInventory& ground, int tagId, SFieldId& field)
{
    // The field is written only when the item is found; on a null result the caller's value is
    // unchanged.
    for (int i = 0; i < ground.GetPileCount(); ++i)
        if (ground.slots[size_t(i)].HasItem(tagId)) {
            field = ground.GetField(i);
            return ground.RemoveItemFromPile(tagId, i);
        }
    return nullptr;
}

// The same among the piles of the fields only (a unit reaches no further); without fields from any
// pile.
std::unique_ptr<CItem> TakeFromGround(CGroundInventory& ground, int tagId, const std::vector<SFieldId>& fields,
                                      SFieldId& field)
{
    if (fields.empty())
        return TakeFromGround(ground, tagId, field);
    for (const SFieldId& f : fields) {
        // A field that is not set, or on which no pile lies, is skipped. The first field in list
        // order that holds the tag wins.
        const int pile = f.IsSet() ? ground.FindField(f) : -1;
        if (pile >= 0 && ground.slots[size_t(pile)].HasItem(tagId)) {
            field = f;
            return ground.RemoveItemFromPile(tagId, pile);
        }
    }
    return nullptr;
}

// Onto a random field of the list; without fields onto the fallback field. The ground always takes
// it, so that no item is lost.
void PutOnGround(CGroundInventory& ground, std::unique_ptr<CItem>& item, const std::vector<SFieldId>& fields,
                 const SFieldId& fallback, bool real)
{
    if (!item)
        return;
    // Nodes are dropped before the item is handed over, because the ground owns it afterwards and
    // the pointer here may be empty.
    if (!real)
        ForgetNodes(*item);
    if (!fields.empty())
        ground.DropItemOnRandomField(item, fields, real);
    // The pointer is still set only when the random drop did not happen or did not take the item,
    // so it is never dropped twice.
    if (item)
        ground.DropItem(item, fallback, real);
}

// Ammunition the player dropped comes back as the same item when the weapon took nothing.
bool SameAmmo(const CItem& a, const CItem& b)
{
    // The round count decides whether the weapon took something: ammunition that went in with 30
    // rounds and comes back with 12 is not the same, even if tag and record match.
    return a.tagId == b.tagId && a.GetRecordId() == b.GetRecordId() &&
           a.GetAmmoState().rounds == b.GetAmmoState().rounds;
}

// What the packer asks of the ground: the items that lay round the member, or lie there now.
class MemberGround : public IPackerGround
{
public:
    MemberGround(const CGroundInventory* before, const CGroundInventory* now) : m_before(before), m_now(now) {}
    // The earlier ground is searched first, so an item that lies in both is returned as it was
    // before editing. Either pointer may be null.
    const CItem* FindGroundItem(int tagId) const override
    {
        for (const CGroundInventory* ground : {m_before, m_now})
            if (ground)
                if (const CItem* item = const_cast<CGroundInventory*>(ground)->FindItem(tagId))
                    return item;
        return nullptr;
    }

private:
    // Both grounds are borrowed, not owned, and have to outlive this object.
    const CGroundInventory* m_before;
    const CGroundInventory* m_now;
};

// Into the bag: a bag takes any item (it holds one at a time, which the callers see to).
void PutInBag(CInventory* mouse, std::unique_ptr<CItem>& item)
{
    // Without a bag the item stays in the caller's pointer.
    CEquipSlot* bag = mouse ? mouse->SlotOfKind(SLOT_MOUSE_BAG) : nullptr;
    if (!bag || !item)
        return;
    int x = 0, y = 0;
    if (bag->PreparePlacement(item.get(), x, y, false))
        bag->CommitPlacement(item);
    // If the regular placement was refused, the item is still in the pointer and is added to the
    // bag's entries directly, so that it is not lost.
    if (item) {
        InventoryItem entry;
        entry.item = std::move(item);
        bag->entries.push_back(std::move(entry));
    }
}

}   // namespace

CTactEquipment::CTactEquipment(CUnitMng* owner) : m_owner(owner)
{
    // The bag is kept only if the created inventory really has a mouse bag slot. The other methods
    // therefore check mouse for null before they use it.
    if (g_GameConfigDB)
        if (std::unique_ptr<CInventory> bag = g_GameConfigDB->inventoryTable.CreateInventory(0);
            bag && bag->HasSlot(SLOT_MOUSE_BAG))
            mouse = std::move(bag);
}

CTactEquipment::~CTactEquipment()
{
    ResetMembers();
}

void CTactEquipment::Bind(CGroundMng* ground, CUnitMng* owner)
{
    m_ground = ground;
    m_owner = owner;
}

// Checks the item and, through recursion, everything attached to it, so one part that is not
// researched makes the whole item fail. A null item passes.
bool CTactEquipment::IsItemResearched(const CItem* item, const CResearch* research) const
{
    if (!item)
        return true;
    // The stored research stands in when the caller passes none, as ApplyEntry does.
    if (!research)
        research = m_research;
    if (research) {
        const Equipment* record = item->GetRecord();
        // An item without a record, or whose technology index is not valid, needs no research and
        // goes on to the check of its attachments.
        if (record && research->technologies.IsValidIndex(record->useTechIndex)) {
            const CTechnology& technology = research->technologies.GetAt(record->useTechIndex);
            if (!technology.IsResearched()) {
                const int known = technology.researchIndex;
                const bool available = known >= 0 && size_t(known) < research->researchTemplates.size() &&
                                       research->researchTemplates[size_t(known)].isAvailable;
                // A technology that is not yet researched still passes if its research template is
                // available and its name is not UNRESEARCHABLE.
                if (!available || technology.researchName == UNRESEARCHABLE)
                    return false;
            }
        }
    } else if (std::strcmp(item->definitionName.c_str(), UNRESEARCHABLE) == 0) {
        // With no research data at all, only the item's definition name can rule it out.
        return false;
    }
    const CItemList& attached = item->GetAttachments();
    for (int i = 0; i < attached.GetCount(); ++i)
        if (const CItem* part = attached.GetAt(i); part && !IsItemResearched(part, research))
            return false;
    return true;
}

// ---- members -----------------------------------------------------------------------------------

CTactUnit* CTactEquipment::SlotUnit(int slot) const
{
    if (!m_owner)
        return nullptr;
    const int id = m_owner->GetSlotUnitId(slot);
    return m_owner->IsValidUnitId(id) ? m_owner->GetUnit(id) : nullptr;
}

CStratUnit* CTactEquipment::GetSlotSoldier(int slot) const
{
    const CTactUnit* unit = SlotUnit(slot);
    return unit ? unit->GetStratUnit() : nullptr;
}

// The unit's id is returned as the slot number and is not checked against MEMBERS here; -1 means
// that no unit belongs to the soldier.
int CTactEquipment::FindSlotOfStratUnit(int stratUnitId) const
{
    const CTactUnit* unit = m_owner ? m_owner->FindUnitByStratUnit(stratUnitId) : nullptr;
    return unit ? unit->id : -1;
}

int CTactEquipment::GetActiveSlot() const
{
    // While a transaction is being applied, its member takes precedence over the selection.
    // GetActiveUnit, GetActiveGround and the others built on this method then all refer to that
    // member.
    if (m_applying >= 0)
        return m_applying;
    const CTactUnit* first = m_owner ? m_owner->GetSelection().GetFirstUnit() : nullptr;
    return first && first->id >= 0 && first->id < MEMBERS ? first->id : -1;
}

// Compares addresses, not contents. A member's working copy belongs to no unit, so it gives null,
// and QuickMove depends on that to recognise a copy.
CStratUnit* CTactEquipment::SoldierOf(const CInventory& inventory) const
{
    for (int id = 0; m_owner && id < m_owner->GetUnitCount(); ++id)
        if (const CTactUnit* unit = m_owner->GetUnit(id))
            if (CStratUnit* soldier = unit->GetStratUnit()) {
                if (soldier->GetInventory() == &inventory)
                    return soldier;
                // The inventory of the unit's planned state is his too.
                const UnitPredictData* planned = unit->GetPredictData(1);
                if (planned && planned->inventory == &inventory)
                    return soldier;
            }
    return nullptr;
}

CStratUnit* CTactEquipment::GetActiveUnit() const
{
    return GetSlotSoldier(GetActiveSlot());
}

// The soldier is looked up first, so m_members is indexed only for a slot that has one. Outside
// editing the result is null, since ResetMembers released the copies.
CInventory* CTactEquipment::GetMemberInventory(int slot) const
{
    return GetSlotSoldier(slot) ? m_members[slot].working.get() : nullptr;
}

CGroundInventory* CTactEquipment::GetMemberGround(int slot) const
{
    return GetSlotSoldier(slot) ? m_members[slot].gathered.get() : nullptr;
}

CInventory* CTactEquipment::GetActiveUnitInventory() const
{
    return GetMemberInventory(GetActiveSlot());
}

CGroundInventory* CTactEquipment::GetActiveGround() const
{
    return GetMemberGround(GetActiveSlot());
}

CItem* CTactEquipment::GetItemAt(int kind, int id) const
{
    switch (kind) {
    // The bag holds a single item, so the id is not compared for it. The other kinds are looked up
    // by id in the active member's copies, not in the real inventory.
    case SLOT_MOUSE_BAG: return GetMouseItem();
    case SLOT_UNDEFINED: return nullptr;
    case SLOT_GROUND: {
        CGroundInventory* ground = GetActiveGround();
        return ground ? ground->FindItem(id) : nullptr;
    }
    default: {
        CInventory* inventory = GetActiveUnitInventory();
        InventoryItem* entry = inventory ? inventory->EntryById(id, kind) : nullptr;
        return entry ? entry->item.get() : nullptr;
    }
    }
}

void CTactEquipment::AttachUnitModels(int)
{
    if (CTactUnit* unit = SlotUnit(GetActiveSlot()))
        unit->AttachModel();
}

// There is no separate flag: editing is under way exactly as long as some member has a working
// copy.
bool CTactEquipment::IsEditing() const
{
    for (const SMember& member : m_members)
        if (member.working)
            return true;
    return false;
}

// ---- the window --------------------------------------------------------------------------------

void CTactEquipment::ResetMembers()
{
    // The mouse bag is not part of a member and is left alone here; Commit and Revert empty it
    // themselves.
    for (SMember& member : m_members) {
        member.fields.clear();
        member.transactions.clear();
        member.working.reset();
        member.gathered.reset();
        member.snapshot.reset();
        member.groundSnapshot.reset();
        member.usePlanned = false;
    }
}

void CTactEquipment::BeginEditing()
{
    if (!m_owner)
        return;
    if (CTactGame* game = m_owner->GetGame())
        game->PauseAndCheckObjectives();
    CSelection& selection = m_owner->GetSelection();
    if (selection.GetCount() > 0) {
        // Editing works on one active member, so the selection is narrowed to its first unit. The
        // id is copied out because SetSingle replaces the list it came from, and the units' own
        // flags are brought into line with it.
        const int first = selection.GetIds().front();
        for (int32_t id : selection.GetIds())
            if (CTactUnit* unit = m_owner->GetUnit(id))
                unit->selected = id == first;
        selection.SetSingle(first);
    } else {
        m_owner->SelectFirstReadySlot();
    }

    ResetMembers();
    for (int slot = 0; slot < MEMBERS; ++slot) {
        CTactUnit* unit = m_owner->GetSlotUnit(slot);
        if (!unit || !unit->GetStratUnit())
            continue;
        SMember& member = m_members[slot];
        member.usePlanned = unit->UsesPlannedState(0);
        // The same choice serves the ground view and the inventory below, so that both copies show
        // one state of the unit, planned or current.
        const int variant = member.usePlanned ? 1 : 0;
        if (m_ground)
            member.gathered = m_ground->CreateGroundViewForUnit(unit->id, variant, member.fields);
        // An empty ground stands in when there is no view, because ApplyToMember refuses a member
        // without one.
        if (!member.gathered)
            member.gathered = std::make_unique<CGroundInventory>();
        const UnitPredictData* planned = member.usePlanned ? unit->GetPredictData(1) : nullptr;
        // A unit in its planned state may have no planned inventory; the soldier's own is copied
        // then.
        const CInventory* source = planned && planned->inventory ? planned->inventory
                                                                 : unit->GetStratUnit()->GetInventory();
        if (!source) {
            // Without an inventory the member gets no working copy, and so takes no part in edits
            // or in Commit.
            member.gathered.reset();
            member.fields.clear();
            continue;
        }
        member.working = std::make_unique<CInventory>(*source);
        // The snapshots are taken before the first edit. Commit gives them to the packer as the
        // state to compare the working copy with.
        member.groundSnapshot = std::make_unique<CGroundInventory>(*member.gathered);
        member.snapshot = std::make_unique<CInventory>(*member.working);
    }
}

void CTactEquipment::Commit()
{
    // The item in hand goes onto the active member's ground; without one it is a copy of an item
    // that never left its place, and goes.
    if (GetMouseItem() && GetActiveUnitInventory())
        DropMouseToGround();
    if (mouse)
        mouse->DeleteItemsInSlot(SLOT_MOUSE_BAG);

    // The loop must follow the drop above, which adds the last move to the active member's record.
    // Members whose unit cannot take orders are skipped, and their edits are lost in ResetMembers
    // below.
    for (int slot = 0; slot < MEMBERS && m_owner; ++slot) {
        SMember& member = m_members[slot];
        CTactUnit* unit = SlotUnit(slot);
        if (!member.working || !unit || !unit->CanTakeOrders())
            continue;
        CInventoryPacker packer;
        const MemberGround ground(member.groundSnapshot.get(), member.gathered.get());
        SInventoryEdit edit;
        edit.edited = member.working.get();
        edit.original = member.snapshot.get();
        edit.ground = &ground;
        edit.recorded = &member.transactions;
        // If any of the three steps fails, no order is issued for this member and the edits are
        // given up; the remaining members are still handled.
        if (!packer.Init() || !packer.Prepare(edit) || !packer.Search()) {
            packer.Reset();
            member.transactions.clear();
            continue;
        }
        // The packer receives the member's own list, and the loop below issues whatever that list
        // holds afterwards.
        packer.Apply(member.transactions);
        for (size_t k = 0; k < member.transactions.size(); ++k) {
            SEquipTransaction& t = member.transactions[k];
            t.item = nullptr;
            // Only the first order may start from the current state; the later ones pass true
            // because they build on the orders before them. With usePlanned false, three
            // transactions pass false, true, true, and the last argument is true, false, false.
            m_owner->Equip(unit->id, t, k == 0 ? member.usePlanned : true, k == 0);
        }
    }
    ResetMembers();
    if (m_owner)
        m_owner->RecallSelectionGroup(0);
}

void CTactEquipment::Revert()
{
    ResetMembers();
    // The item in hand is a copy out of a member's working inventory: the real one never moved.
    if (mouse)
        mouse->DeleteItemsInSlot(SLOT_MOUSE_BAG);
    if (m_owner)
        m_owner->RecallSelectionGroup(0);
}

// The id comes back whether or not the item could be picked up; GetMouseItem shows what is in
// hand.
int CTactEquipment::PickUp(int id, int kind)
{
    const int slot = GetActiveSlot();
    if (slot < 0)
        return id;
    SEquipTransaction t = PickUpRecord(id, kind);
    ApplyToMember(t, slot);
    return id;
}

bool CTactEquipment::DropMouseToGround()
{
    const int slot = GetActiveSlot();
    const CItem* held = GetMouseItem();
    if (slot < 0 || !held)
        return false;
    // The drop is built as an ordinary transaction instead of moving the item directly, so that it
    // is recorded for Commit.
    SEquipTransaction t;
    t.ResetSimple();
    t.simple[0].itemId = held->tagId;
    t.simple[0].sourceLocation = SLOT_MOUSE_BAG;
    t.simple[0].targetLocation = SLOT_GROUND;
    return ApplyToMember(t, slot);
}

bool CTactEquipment::Unload(int id, int kind, int ammoId, int count)
{
    if (count <= 0)
        return false;
    // Room for all the ids is claimed before anything is touched. With a count of 3, three ids are
    // asked for and the first of them travels in the transaction.
    const int first = NextItemId(count);   // reported when the counter has no room
    if (first < 0)
        return false;
    SEquipTransaction t;
    t.ResetSimple();
    t.simple[0].itemId = id;
    t.simple[0].sourceLocation = kind;
    t.simple[0].targetLocation = SLOT_GROUND;
    t.quickEquip = true;
    t.unload = true;
    t.reload = false;
    t.dontShowMessage = true;
    t.reloadAmmoId = ammoId;
    t.unloadCount = count;
    // In an unload this field carries the new id for the ammunition, not the id of a weapon;
    // QuickMove gives it to the item that comes out.
    t.reloadWeaponId = first;
    return ExecuteTransaction(t);
}

// Ownership passes to the caller and the bag is left empty, so a caller that cannot place the item
// has to put it back.
std::unique_ptr<CItem> CTactEquipment::TakeMouseItem()
{
    return mouse ? mouse->TakeFirstItem(SLOT_MOUSE_BAG) : nullptr;
}

bool CTactEquipment::ApplyToMember(SEquipTransaction& t, int slot)
{
    // A slot of -1 stands for the active member.
    if (slot == -1)
        slot = GetActiveSlot();
    if (slot < 0 || slot >= MEMBERS || !m_members[slot].working || !m_members[slot].gathered)
        return false;
    if (!HasValidKinds(t))
        return false;
    // The earlier value is put back afterwards, so a nested call leaves the outer one intact. All
    // the refusals come before this point and have nothing to restore.
    const int remembered = m_applying;
    m_applying = slot;
    const bool done = ApplyToCopies(t, slot);
    m_applying = remembered;
    return done;
}

bool CTactEquipment::ApplyToCopies(SEquipTransaction& t, int slot)
{
    SMember& member = m_members[slot];
    if (t.quickEquip) {
        const bool done = QuickMove(t, *member.working, *member.gathered, member.fields, false);
        // Recorded only after the move, because QuickMove writes the slot and position it chose
        // into the transaction.
        if (done)
            member.transactions.push_back(Recorded(t));
        return done;
    }
    if (t.simple.size() != 1)
        return false;
    return ApplyEntry(t, member);
}

// Moves one item without a chosen target: unloads a weapon, drops an item from a slot, or takes
// one from the ground into a slot that FindSlotFor picks. It serves both the working copies and
// the real inventories; real says which.
bool CTactEquipment::QuickMove(SEquipTransaction& t, CInventory& inventory, CGroundInventory& ground,
                               const std::vector<SFieldId>& fields, bool real)
{
    if (t.simple.size() != 1)
        return false;
    SEquipTransactionSimpleData& e = t.simple[0];
    if (t.unload) {
        CItem* weapon = nullptr;
        if (e.sourceLocation == SLOT_GROUND) {
            weapon = ground.FindItem(e.itemId);
        } else if (InventoryItem* entry = inventory.EntryById(e.itemId, e.sourceLocation)) {
            weapon = entry->item.get();
        }
        // Everything is checked before the weapon is touched, including that there is a field to
        // receive the ammunition. The weapon itself stays where it is.
        if (!weapon || !weapon->HasFirearmAnywhere() || fields.empty() || t.reloadWeaponId < 0)
            return false;
        std::unique_ptr<CItem> out = weapon->Unload();
        if (!out)
            return false;
        out->tagId = t.reloadWeaponId;
        PutOnGround(ground, out, fields, fields.front(), real);
        return true;
    }
    if (e.sourceLocation != SLOT_GROUND) {
        // Tested before the item is removed, since afterwards there would be no place for it.
        if (fields.empty())
            return false;   // nowhere to put it
        std::unique_ptr<CItem> item = inventory.RemoveItemById(e.itemId, e.sourceLocation);
        if (!item)
            return false;
        PutOnGround(ground, item, fields, fields.front(), real);
        e.targetLocation = SLOT_GROUND;
        return true;
    }
    SFieldId from;
    std::unique_ptr<CItem> item = TakeFromGround(ground, e.itemId, fields, from);
    if (!item)
        return false;
    int x = 0, y = 0, kind = SLOT_UNDEFINED;
    // Null for a working copy, as no unit owns it; the active member, set by ApplyToMember,
    // answers for it then. A real inventory without an owner gets no such substitute, and the item
    // goes back to the ground.
    const CStratUnit* soldier = SoldierOf(inventory);
    if (!soldier && !real)
        soldier = GetActiveUnit();   // a working copy: the member being edited
    if (inventory.FindSlotFor(item.get(), x, y, kind) && soldier && CanUnitUseItem(*soldier, *item)) {
        std::unique_ptr<CItem> displaced = inventory.PlaceItem(item, kind);
        // An empty pointer means that the slot took the item. The position found is then written
        // into the entry, so that the record names the place where it went.
        if (!item) {
            e.x = x;
            e.y = y;
            e.targetLocation = kind;
            PutOnGround(ground, displaced, fields, from, real);
            return true;
        }
        PutOnGround(ground, displaced, fields, from, real);
    }
    // The item has already left its pile, so it has to be put down again before the move is
    // reported as failed.
    PutOnGround(ground, item, fields, from, real);
    return false;
}

// Handles moves out of the mouse bag and into it; any other pair of places is refused. Whatever
// the item pushes out goes into the hand, which makes a swap two records: the placement, then a
// pick-up of the displaced item.
bool CTactEquipment::ApplyEntry(SEquipTransaction& t, SMember& member)
{
    SEquipTransactionSimpleData& e = t.simple[0];
    CInventory& inventory = *member.working;
    CGroundInventory& ground = *member.gathered;
    if (e.sourceLocation == SLOT_MOUSE_BAG) {
        CItem* held = GetMouseItem();
        if (!held)
            return false;
        if (e.targetLocation == SLOT_GROUND) {
            // Checked while the item is still in the bag, so that a refusal leaves it in hand.
            if (member.fields.empty())
                return false;
            std::unique_ptr<CItem> item = TakeMouseItem();
            ForgetNodes(*item);
            std::unique_ptr<CItem> displaced = ground.DropItemOnRandomField(item, member.fields, false);
            t.item = displaced.get();
            if (!displaced) {
                member.transactions.push_back(Recorded(t));
                return true;
            }
            SEquipTransaction only = Recorded(t);
            only.simple.resize(1);
            member.transactions.push_back(only);
            member.transactions.push_back(PickUpRecord(displaced->tagId, SLOT_GROUND));
            t.item = nullptr;
            PutInBag(mouse.get(), displaced);
            return true;
        }

        CStratUnit* soldier = GetActiveUnit();
        if (!soldier)
            return false;
        const bool usable = CanUnitUseItem(*soldier, *held);
        int x = e.x, y = e.y, kind = e.targetLocation;
        // CanPlaceItem may adjust the position and the slot kind; the adjusted values are used
        // from here on and written into the entry once the item is placed.
        const bool fits = inventory.CanPlaceItem(held, x, y, kind, false);
        const bool researched = IsItemResearched(held, nullptr);
        if (!t.dontShowMessage) {
            // currentSoldier is set just for the messages and restored after them. A message
            // appears only when the item would fit, and missing research comes before missing
            // ability.
            CStratUnit* rememberedSoldier = currentSoldier;
            currentSoldier = soldier;
            if (!researched && fits)
                ShowHandlingRequired(*held);
            else if (!usable && fits)
                ShowAbilityRequired(*held);
            currentSoldier = rememberedSoldier;
        }
        // With messages on, an item the soldier cannot use, or that is not researched, may go only
        // into a carry slot: the belt takes it, a slot outside that range refuses. With
        // dontShowMessage set, only the fit counts.
        if (!fits || (!t.dontShowMessage && (!usable || !researched) && !IsCarrySlot(kind)))
            return false;

        // Read between CanPlaceItem, which settles the kind, and PlaceItem, which changes the
        // inventory.
        t.reload = inventory.IsLoadIntoPending(kind);
        t.reloadWeaponId = t.reload ? inventory.GetRepTag(kind) : -1;
        std::unique_ptr<CItem> item = TakeMouseItem();
        t.item = nullptr;
        if (!item)
            return false;
        ForgetNodes(*item);
        // Loading can change the item or use it up, so its state beforehand is kept for the
        // comparison with what comes back.
        const std::unique_ptr<CItem> copy = t.reload ? std::make_unique<CItem>(*item) : nullptr;
        // PlaceItem gets its own variable, so that kind keeps the slot to be recorded.
        int from = kind;
        std::unique_ptr<CItem> displaced = inventory.PlaceItem(item, from);
        if (item) {   // the slot did not take it after all: the player keeps it
            PutInBag(mouse.get(), item);
            return false;
        }
        if (!t.reload) {
            e.x = x;
            e.y = y;
            e.targetLocation = kind;
        }
        t.item = displaced.get();
        if (t.reload) {
            int id = -1;
            // Ammunition that comes back unchanged keeps its tag, and anything else gets a new id.
            // When nothing comes back the id stays -1, which also keeps the assignment below from
            // touching an empty pointer.
            if (displaced)
                id = SameAmmo(*displaced, *copy) ? copy->tagId : NextItemId(1);
            // ApplyToReal gives this id to the displaced item, so that later moves which name it
            // find the real one as well.
            t.reloadAmmoId = id;
            if (id != -1)
                displaced->tagId = id;
        }
        if (!displaced) {
            member.transactions.push_back(Recorded(t));
            return true;
        }
        SEquipTransaction only = Recorded(t);
        only.simple.resize(1);
        member.transactions.push_back(only);
        // The second record starts from the slot just filled, since that is where the displaced
        // item was.
        member.transactions.push_back(PickUpRecord(displaced->tagId, e.targetLocation));
        t.item = nullptr;
        ForgetNodes(*displaced);
        PutInBag(mouse.get(), displaced);
        return true;
    }
    if (e.targetLocation == SLOT_MOUSE_BAG) {
        if (!mouse || !mouse->HasSlot(SLOT_MOUSE_BAG) || GetMouseItem())
            return false;   // one item in hand at a time
        std::unique_ptr<CItem> item;
        SFieldId from;
        if (e.sourceLocation == SLOT_GROUND) {
            // This form searches all the piles of the member's ground copy, not just the listed
            // fields.
            item = TakeFromGround(ground, e.itemId, from);
        } else {
            item = inventory.RemoveItemById(e.itemId, e.sourceLocation);
            t.dontShowMessage = true;
        }
        if (!item)
            return false;
        ForgetNodes(*item);
        // The pointer is read before PutInBag empties the local one; from then on the bag owns the
        // item.
        t.item = item.get();
        PutInBag(mouse.get(), item);
        member.transactions.push_back(Recorded(t));
        return true;
    }
    return false;
}

// ---- the units ---------------------------------------------------------------------------------

bool CTactEquipment::ApplyToReal(SEquipTransaction& t, CInventory& inventory, CGroundInventory& ground,
                                 const std::vector<SFieldId>& fields, bool showModels)
{
    if (!HasValidKinds(t))
        return false;
    if (t.quickEquip)
        return QuickMove(t, inventory, ground, fields, showModels);
    // The entries run in order, and nothing is rolled back: if a later item is missing, the result
    // is false but the earlier moves stand.
    for (const SEquipTransactionSimpleData& e : t.simple) {
        std::unique_ptr<CItem> item;
        SFieldId from;
        int oldX = 0, oldY = 0;
        if (e.sourceLocation == SLOT_GROUND) {
            item = TakeFromGround(ground, e.itemId, fields, from);
        } else if (const InventoryItem* entry = inventory.EntryById(e.itemId, e.sourceLocation)) {
            // The position is noted before the removal, which ends the entry; a displaced item may
            // go there further down.
            oldX = entry->posX;
            oldY = entry->posY;
            item = inventory.RemoveItemById(e.itemId, e.sourceLocation);
        }
        if (!item)
            return false;
        // Without fields the fallback is the field the item was taken from.
        const SFieldId fallback = fields.empty() ? from : fields.front();
        if (e.targetLocation == SLOT_GROUND) {
            PutOnGround(ground, item, fields, fallback, showModels);
            continue;
        }
        int kind = e.targetLocation;
        int x = e.x, y = e.y;
        std::unique_ptr<CItem> displaced;
        if (inventory.CanPlaceItem(item.get(), x, y, kind, false))
            displaced = inventory.PlaceItem(item, kind);
        if (item) {   // it does not go there: it lands on the ground rather than being lost
            PutOnGround(ground, item, fields, fallback, showModels);
            continue;
        }
        if (!displaced)
            continue;
        // Gives the displaced item the tag that its copy received in ApplyEntry.
        if (t.reloadAmmoId != -1)
            displaced->tagId = t.reloadAmmoId;
        if (e.sourceLocation != SLOT_GROUND && t.unloadCount == 0) {
            int backX = oldX, backY = oldY, back = e.sourceLocation;
            // The displaced item may take the moved item's old place, but only that exact one. If
            // it came from the belt at (2, 0) and CanPlaceItem settles on (3, 0), it goes to the
            // ground instead.
            if (inventory.CanPlaceItem(displaced.get(), backX, backY, back, true) && back == e.sourceLocation &&
                backX == oldX && backY == oldY) {
                std::unique_ptr<CItem> again = inventory.PlaceItem(displaced, back);
                PutOnGround(ground, again, fields, fallback, showModels);
            }
        }
        // After a successful swap the pointer is empty, and PutOnGround does nothing.
        PutOnGround(ground, displaced, fields, fallback, showModels);
    }
    return true;
}

// DropCarriedItems and TakeBackCarriedItems share this test, so what is left in place on the way
// down is also passed over on the way back. An item without a record does not qualify.
bool CTactEquipment::IsHandleable(const CItem& item)
{
    const Equipment* record = item.GetRecord();
    return record && !(record->sortcode == "None") && !(record->useTech == "Unusable handling");
}

void CTactEquipment::DropCarriedItems(CInventory& inventory, CGroundInventory& ground,
                                      std::unique_ptr<CInventory>& snapshot, const std::vector<SFieldId>& fields)
{
    // Taken before anything is removed, because TakeBackCarriedItems reads the old slots and
    // positions from it.
    snapshot = std::make_unique<CInventory>(inventory);
    if (fields.empty())
        return;   // nowhere to drop them: the unit keeps them
    for (int kind : {SLOT_LEFT_HAND, SLOT_RIGHT_HAND, SLOT_BELT, SLOT_BACKPACK}) {
        // The tags are collected first, since removing items during the walk would shift the
        // indexes it runs over.
        std::vector<int> ids;
        for (int i = 0; i < inventory.CountItemsInSlot(kind); ++i)
            if (const CItem* item = inventory.GetSlotItem(i, kind); item && IsHandleable(*item))
                ids.push_back(item->tagId);
        for (int id : ids)
            if (std::unique_ptr<CItem> item = inventory.RemoveItemById(id, kind))
                PutOnGround(ground, item, fields, fields.front(), true);
    }
}

void CTactEquipment::TakeBackCarriedItems(CInventory& inventory, CGroundInventory& ground,
                                          std::unique_ptr<CInventory>& snapshot, const std::vector<SFieldId>& fields)
{
    // Without a snapshot there is no earlier state to return to.
    if (!snapshot)
        return;
    for (int kind : {SLOT_LEFT_HAND, SLOT_RIGHT_HAND, SLOT_BELT, SLOT_BACKPACK}) {
        CEquipSlot* recorded = snapshot->SlotOfKind(kind);
        if (!recorded)
            continue;
        for (const InventoryItem& entry : recorded->entries) {
            if (!entry.item || !IsHandleable(*entry.item))
                continue;
            int x = entry.posX, y = entry.posY, at = kind;
            // The recorded copy is tried first, so the real item stays on the ground unless its
            // exact old slot and position are free for it.
            if (!inventory.CanPlaceItem(entry.item.get(), x, y, at, false) || at != kind || x != entry.posX ||
                y != entry.posY)
                continue;
            SFieldId from;
            std::unique_ptr<CItem> item = TakeFromGround(ground, entry.item->tagId, from);
            if (!item)
                continue;
            // The preparation above was for the recorded copy: prepare again for the item itself.
            x = entry.posX, y = entry.posY, at = kind;
            if (!inventory.CanPlaceItem(item.get(), x, y, at, false)) {
                // The item is already out of its pile, so on a refusal it returns to the field it
                // came from.
                ground.DropItem(item, from, true);
                continue;
            }
            std::unique_ptr<CItem> displaced = inventory.PlaceItem(item, at);
            // Empty when the slot took the item, and then this does nothing.
            PutOnGround(ground, item, fields, from, true);
            PutOnGround(ground, displaced, fields, from, true);
        }
    }
    // The snapshot serves once; a second call finds none and returns at the start.
    snapshot.reset();
}
