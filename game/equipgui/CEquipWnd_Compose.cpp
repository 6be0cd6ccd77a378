// The equipment window's compositions: an item taken into the composition frame to be fitted with
// add-ons (from the store or from the active soldier's slots), assembled under a name, taken apart
// or cancelled; a drone's body, composed while the drone is the active soldier; the store filter
// against the soldier's slots or the frame; and the unloading of a weapon.
#include "game/equipgui/CEquipWnd.h"

#include "game/equipgui/CEquipPanel.h"
#include "game/equipgui/CInventoryPanel.h"
#include "game/equipgui/CUnitAttrsPanel.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/CItemModifier.h"
#include "game/items/Equipment.h"
#include "game/items/ItemServices.h"
#include "game/strat/economy/CEquipmentManager.h"
#include "game/strat/economy/CStore.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/people/CStratUnit.h"
#include "olk/CWString.h"

#include <cstdio>
#include <cstring>

namespace {

// The store's kinds are 0 and 1; any other kind is a slot of the soldier, SLOT_MOUSE_BAG or
// SLOT_UNDEFINED.
constexpr int SLOT_STORE = 0;
constexpr int SLOT_AMMO_STORE = 1;

bool IsStoreKind(int kind)
{
    return kind == SLOT_STORE || kind == SLOT_AMMO_STORE;
}

// An empty place is a null entry in the attachment list, so an item with three places and nothing
// fitted gives false. Its place count is a separate question, which SelectedComposable asks with
// GetCount.
bool HasFilledPlace(const CItem& item)
{
    for (const std::unique_ptr<CItem>& part : item.attachments.items)
        if (part)
            return true;
    return false;
}

}   // namespace

// True only with an equipment state, a frame in it and the active flag set, so code behind this
// test may use equipment and equipment->modifier without checking them again.
bool CEquipWnd::IsComposing() const
{
    return equipment && equipment->modifier && equipment->modifierActive;
}

// The owner alone tells the two kinds of composition apart: it is null for an item's. The item
// functions refuse to run while this is true, and FinishDroneComposition while it is false.
bool CEquipWnd::IsDroneComposing() const
{
    return IsComposing() && equipment->compositionOwner != nullptr;
}

// The box found depends on whether a composition runs, because FrameControl looks in the frame's
// container only then. Call it after EnterComposition to get the frame's own box.
CGUIWnd* CEquipWnd::NameBox() const
{
    return FrameControl("EditboxSetName");
}

CGUIWnd* CEquipWnd::FrameControl(const char* name) const
{
    // Each composition container of the inventory panel has its own name box and buttons: those of
    // the frame's container, else any.
    if (IsComposing() && inventoryPanel)
        if (CGUIWnd* container = AsWnd(inventoryPanel->FindChild(equipment->modifier->name.c_str())))
            if (CGUIWnd* control = AsWnd(container->FindChild(name)))
                return control;
    // Reached outside a composition too, and when the container lacks the control; the result may
    // be null, so callers test it.
    return FindButton(name);
}

olk::CWString CEquipWnd::DefaultCompositionName(const CItem& item) const
{
    const Equipment* record = item.GetRecord();
    // An item without a record lends its own name instead of the type's.
    const olk::CWString name = record ? record->nameText.GetText() : item.GetName().GetText();
    const int count = equipment && equipment->store ? equipment->store->CountEntriesOf(record) : 0;
    char number[16];
    // Two digits are a minimum, not a limit: a count of 3 appends " 03", 12 appends " 12" and 100
    // appends " 100". The longest int with its space and terminator still fits the 16 characters.
    std::snprintf(number, sizeof number, " %02d", count);
    olk::CWString text = name;
    // The number text is plain ASCII, so widening it character by character is exact.
    for (const char* c = number; *c; ++c)
        text.Append(char16_t(*c));
    return text;
}

// Callers must have checked that equipment and its modifier exist and that no composition is
// running. A null owner makes this an item's composition, any other a drone's.
void CEquipWnd::EnterComposition(CItem* item, int kind, CStratUnit* owner)
{
    CItemModifier* frame = equipment->modifier;
    CSceneObject* scene = inventoryPanel ? &inventoryPanel->GetSceneObject() : nullptr;
    // Both store kinds are handed over as SLOT_STORE, so an ammunition store item taken in as kind
    // 1 counts as kind 0 from here on. SelectComposedItem therefore picks the store kind anew from
    // the item itself.
    frame->Begin(item, IsStoreKind(kind) ? SLOT_STORE : kind, owner, scene);
    // The item turns where the soldier stands in the panel's scene (his display point), at the
    // height of his chest, in the middle of the unit camera's view.
    frame->position[0] = 10.0f;
    frame->position[1] = 35.0f;
    frame->position[2] = 15.0f;
    // Must be set before the button lookup below: FrameControl searches the frame's container only
    // while IsComposing is true.
    equipment->modifierActive = true;
    equipment->compositionOwner = owner;
    if (CGUIWnd* cancel = FrameControl("ButtonCancelCompose")) {
        // A drone's composition has no cancel, and CancelItemComposition refuses it as well, so
        // the button is offered for items only.
        if (owner)
            cancel->Hide();
        else
            cancel->Show();
    }
}

// Only resets the window's state. The frame must already be closed or stripped, and whoever still
// needs the owner must have read it, since it is cleared here.
void CEquipWnd::LeaveComposition()
{
    equipment->modifierActive = false;
    equipment->compositionOwner = nullptr;
    if (CGUIWnd* cancel = FrameControl("ButtonCancelCompose"))
        cancel->Hide();
    ShowButton("ButtonCancelCompose", false);
}

void CEquipWnd::ShowComposition()
{
    ClearItemDetails();
    if (inventoryPanel) {
        inventoryPanel->RefreshAndNotify();
        inventoryPanel->UpdateCamera();
    }
    // With no slot picked, ApplySlotFilter falls back to the slots the panel now shows instead of
    // one chosen before the switch.
    filterSlotControl = nullptr;
    RefreshStore();
}

void CEquipWnd::ShowCompositionResult(CItem* result, int kind)
{
    // Comes first, so that the refreshes below see IsComposing as false and show the soldier again
    // rather than the frame.
    LeaveComposition();
    ClearSelections(true, true);
    RefreshTokens(kind);
    RefreshUnitViews();
    RefreshStore();
    // Comes last, as ClearSelections above would drop the new selection. A null result leaves
    // nothing selected.
    SelectComposedItem(result, kind);
}

void CEquipWnd::SelectComposedItem(CItem* item, int kind)
{
    if (!item || !equipment)
        return;
    if (!IsStoreKind(kind)) {
        // An item in a slot is addressed by its tagId, one in the store by the storeItemId of its
        // entry.
        SelectItem(item, kind, item->tagId, true);
        return;
    }
    // A store item is selected by its entry's id, after the list shows it.
    const CStore* store = equipment->store;
    // The entry is matched by the item's address, not by its type, so another entry of the same
    // equipment is never taken for it. When no entry holds this very object, nothing is selected.
    for (size_t i = 0; store && i < store->items.size(); ++i)
        if (store->items[i].get() == item) {
            FillStoreList();
            SelectItem(item, item->IsAmmo() ? SLOT_AMMO_STORE : SLOT_STORE, store->items[i]->storeItemId, true);
            return;
        }
}

void CEquipWnd::RefreshTokens(int kind)
{
    CStratUnit* soldier = equipment ? equipment->GetActiveUnit() : nullptr;
    // Store kinds are skipped because a change there leaves the soldier's equipment as it was. An
    // implant slot is passed on by its kind, every other slot as -1.
    if (soldier && equipment->head && !IsStoreKind(kind) && kind != SLOT_UNDEFINED)
        equipment->head->RefreshTokenInventory(*soldier, CEquipmentManager::IsImplantSlot(kind) ? kind : -1);
}

// The outputs are usable only when this returns true: an item that is found but has no places
// leaves item and kind filled in although the result is false.
bool CEquipWnd::SelectedComposable(CItem*& item, int& kind) const
{
    item = nullptr;
    kind = SLOT_UNDEFINED;
    if (!equipment)
        return false;
    const SEquipSelection& secondary = equipment->lastSecondarySelection;
    const SEquipSelection& primary = equipment->lastPrimarySelection;
    // The secondary selection wins whenever there is one, even if only the primary could be
    // composed.
    const SEquipSelection& chosen = secondary.eLocation != SLOT_UNDEFINED ? secondary : primary;
    // The mouse bag holds what is being dragged, not what can be composed.
    if (chosen.eLocation == SLOT_UNDEFINED || chosen.eLocation == SLOT_MOUSE_BAG)
        return false;
    item = equipment->GetItemAt(chosen.eLocation, chosen.tagInt);
    kind = chosen.eLocation;
    // Places count whether filled or not, so a bare weapon with empty places qualifies for
    // composing; DecomposeItem adds its own test for fitted add-ons.
    return item && item->IsReceptacle() && item->attachments.GetCount() > 0;
}

void CEquipWnd::StartItemComposition()
{
    CItem* item = nullptr;
    int kind = SLOT_UNDEFINED;
    if (!equipment || !equipment->modifier || countKind == COUNT_BOTH || IsComposing() ||
        !SelectedComposable(item, kind))
        return;
    // A selection outside the store would name a place of the soldier the frame now stands for.
    if (!IsStoreKind(equipment->GetPrimaryKind()))
        ClearSelections(true, false);
    // The item and its kind were fetched above, so dropping the selection does not lose them.
    if (!IsStoreKind(equipment->GetSecondaryKind()))
        ClearSelections(false, true);
    const olk::CWString name = HasFilledPlace(*item) ? item->GetName().GetText() : DefaultCompositionName(*item);
    EnterComposition(item, kind, nullptr);
    // Looked up after EnterComposition, so that it is the box in the frame's own container.
    if (CGUIWnd* box = NameBox()) {
        olk::CLocString text;
        text.SetText(name);
        box->SetCaption(text, false);
    }
    if (CGUIWnd* button = FrameControl("ButtonSetName")) {
        // Without a name to offer, the composition cannot be confirmed from the start.
        if (name.IsEmpty())
            button->Disable();
        else
            button->Enable();
    }
    ShowComposition();
}

void CEquipWnd::FinishItemComposition()
{
    if (!IsComposing() || IsDroneComposing())
        return;
    CItemModifier* frame = equipment->modifier;
    // Read before the frame closes, because it decides below whether a null result is a refusal
    // and where the result is selected.
    const int kind = frame->sourceLocation;
    // Only an item with at least one add-on takes the name from the box. One left bare keeps the
    // name it has, whatever was typed.
    if (CItem* copy = frame->GetWorkingCopy(); copy && HasFilledPlace(*copy)) {
        const CGUIWnd* box = NameBox();
        olk::CWString text = box ? box->GetCaption().GetText() : olk::CWString();
        // An emptied box falls back to the equipment's own name where there is a record.
        if (text.IsEmpty() && copy->GetRecord())
            text = copy->GetRecord()->nameText.GetText();
        copy->name.SetText(text);
        // The display text has to be built anew, as the name has just changed.
        copy->InvalidateDisplayText();
    }
    CItem* result = frame->Close(false);
    if (!result && kind == SLOT_STORE)
        return;   // the store refused the composed item: the frame keeps it and stays open
    ShowCompositionResult(result, kind);
}

void CEquipWnd::DecomposeItem()
{
    if (!equipment || !equipment->modifier || countKind == COUNT_BOTH || IsDroneComposing())
        return;
    // A selected item passes through the frame too, because the frame does the stripping. It is
    // entered and left within this call, and ShowComposition is not run for it.
    if (!IsComposing()) {
        CItem* item = nullptr;
        int kind = SLOT_UNDEFINED;
        // A selected item with nothing fitted is turned away before it enters the frame.
        if (!SelectedComposable(item, kind) || !HasFilledPlace(*item))
            return;
        EnterComposition(item, kind, nullptr);
    }
    CItemModifier* frame = equipment->modifier;
    // Taken from the frame, which serves both ways in: an item already being composed and one
    // entered just above.
    const int kind = frame->sourceLocation;
    CItem* result = frame->Strip(false);
    ShowCompositionResult(result, kind);
}

void CEquipWnd::CancelItemComposition(bool refresh)
{
    if (!IsComposing() || IsDroneComposing())
        return;
    CItemModifier* frame = equipment->modifier;
    const int kind = frame->sourceLocation;
    // The argument sets the cancel apart from FinishItemComposition, which closes with false and
    // keeps the new arrangement.
    CItem* result = frame->Close(true);
    LeaveComposition();
    if (inventoryPanel)
        inventoryPanel->UpdateCamera();
    if (CStratUnit* soldier = equipment->GetActiveUnit(); soldier && quickInfoPanel)
        quickInfoPanel->Refresh(soldier);
    ClearSelections(true, true);
    // Without refresh the soldier's views are left to the caller, while the quick info panel, the
    // store list and the selection are still brought up to date.
    if (refresh)
        RefreshUnitViews();
    filterSlotControl = nullptr;
    RefreshStore();
    SelectComposedItem(result, kind);
}

void CEquipWnd::StartDroneComposition()
{
    CStratUnit* drone = equipment ? equipment->GetActiveUnit() : nullptr;
    if (!drone || !drone->IsDrone() || !equipment->modifier || IsComposing())
        return;
    CItem* body = drone->GetDroneBody();
    if (!body)
        return;
    // The body comes from neither the store nor a slot, hence SLOT_UNDEFINED. Passing the drone as
    // owner is what makes IsDroneComposing true.
    EnterComposition(body, SLOT_UNDEFINED, drone);
    if (CGUIWnd* box = NameBox())
        box->SetCaption(olk::CLocString(), false);
    ShowComposition();
}

void CEquipWnd::FinishDroneComposition(bool refresh)
{
    if (!IsDroneComposing())
        return;
    // Kept in a local because LeaveComposition clears compositionOwner, while the drone is still
    // needed after it.
    CStratUnit* drone = equipment->compositionOwner;
    equipment->modifier->Close(false);
    LeaveComposition();
    ClearSelections(true, true);
    // The drone's body follows its drone item; the token squad remembers what it carries now.
    drone->SyncDroneBody();
    if (equipment->head)
        equipment->head->RefreshTokenInventory(*drone, -1);
    // With refresh off, the drone and the token squad are still updated; only redrawing the panel
    // is left to the caller.
    if (refresh && inventoryPanel) {
        inventoryPanel->RefreshAndNotify();
        inventoryPanel->UpdateCamera();
    }
}

void CEquipWnd::OnHide()
{
    // The body has to be back with its drone before the base class hides the window.
    if (IsDroneComposing())
        FinishDroneComposition(true);
    CTeamScreen::OnHide();
}

// ---- the store filter ----------------------------------------------------------------------------

void CEquipWnd::ApplySlotFilter(bool rebuild)
{
    CStore* store = equipment ? equipment->store : nullptr;
    if (!store)
        return;
    // The old target goes first, and then just one is set: the frame during a composition,
    // otherwise the soldier's inventory.
    store->ClearTargets(false);
    if (IsComposing()) {
        // A category chosen earlier could hide add-ons that fit the frame.
        store->ClearCategoryFilter(false);
        store->addonTarget = equipment->modifier;
    } else {
        store->slotSetTarget = equipment->GetActiveUnitInventory();
    }
    // A slot picked by the player narrows the list to that slot alone. Otherwise each slot the
    // panel shows is added.
    const int filterKind = filterSlotControl ? CEquipmentManager::FindSlotKind(filterSlotControl->GetNameText())
                                             : SLOT_UNDEFINED;
    if (filterKind != SLOT_UNDEFINED) {
        store->AddSlotFilter(filterKind, false);
    } else {
        if (inventoryPanel)
            for (int kind : inventoryPanel->GetShownSlots())
                store->AddSlotFilter(kind, false);
        // A frame the panel has no container for still offers what fits its own places.
        const CItem* composed = IsComposing() ? equipment->modifier->GetWorkingCopy() : nullptr;
        // Used only when the panel contributed no slot at all. Each place of the item is then
        // translated from its position type to a hard point name and on to a slot kind; a place
        // without a name is passed over.
        if (composed && store->slotFilter.empty())
            for (int i = 0; i < composed->attachments.GetCount(); ++i)
                if (const char* place = itemsvc::GetHardPointName(composed->attachments.GetPositionType(i)))
                    store->AddSlotFilter(CEquipmentManager::FindSlotKind(place), false);
    }
    // The filter is built up in steps and the visible list made once at the end. With rebuild off,
    // the caller must do that before the list shows the new filter.
    if (rebuild) {
        store->RebuildVisible();
        FillStoreList();
    }
}

// ---- unloading -----------------------------------------------------------------------------------

void CEquipWnd::UnloadSelectedItem()
{
    if (!equipment)
        return;
    // Kind and id must come from the same selection, so one test picks both.
    const bool secondary = equipment->GetSecondaryKind() != SLOT_UNDEFINED;
    const int kind = secondary ? equipment->GetSecondaryKind() : equipment->GetPrimaryKind();
    const int id = secondary ? equipment->lastSecondarySelection.tagInt : equipment->lastPrimarySelection.tagInt;
    CItem* item = equipment->GetItemAt(kind, id);
    // A store entry's ammunition is counted with it; only an item in hand is unloaded.
    if (!item || IsStoreKind(kind))
        return;
    equipment->ReturnLoadedAmmo(*item);
    // Has to precede the tooltip below, which takes the display text and would otherwise show the
    // item as still loaded.
    item->InvalidateDisplayText();
    ClearItemDetails();
    if (CGUIControl* control = FindItemControl(kind, id)) {
        control->SetTooltip(item->GetDisplayText());
        if (inventoryPanel)
            inventoryPanel->MarkDirty();
    }
    // The token squad must remember the item without its ammunition, and the store must list what
    // came back.
    RefreshTokens(kind);
    RefreshStore();
}
