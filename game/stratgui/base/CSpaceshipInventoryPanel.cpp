/*
 * Shows the modules fitted in the ship as icons in named grid cells and turns a drop on a cell
 * into a move between the mouse bag, the ship's inventory and the store. The inventory is the
 * truth and the icons are a picture of it: a refresh clears the cells of each slot and clones new
 * icons from the owning window's template. Slot availability is worked out separately, so a caller
 * that changes the fitting needs both steps. A drop takes the item out of the bag first, then fits
 * it or hands it back, and finally asks the owner to refresh. The inventory, manager and owner are
 * borrowed pointers and must be set before icons or drops can work.
 */
#include "game/stratgui/base/CSpaceshipInventoryPanel.h"

#include "game/equipgui/CDummyItemPanel.h"
#include "game/items/CInventory.h"
#include "game/strat/economy/CEquipmentManager.h"
#include "game/strat/economy/CStore.h"
#include "game/stratgui/base/CSpaceshipConstructionWnd.h"
#include "game/stratgui/WndDisplayHelpers.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The range ENGINE0 to CELLS1 also contains 36, the second control slot, which clearing and
// filling skip explicitly.
constexpr int ENGINE0 = 33, ENGINE1 = 34, CONTROL0 = 35, CELLS0 = 37, CELLS1 = 38;

// The name is the one SetUpShipItemControl gives; a control that has not been through it is not
// accepted as a dragged item.
bool IsItemControl(const CGUIHierarchyObject* control)
{
    return control && std::strcmp(control->GetNameText(), "ControlItem") == 0;
}

// Every child of the cell is deleted.
void EmptyCell(CGUIWnd* cell)
{
    if (cell)
        cell->RemoveAllChildren();
}

} // namespace

CSpaceshipInventoryPanel::CSpaceshipInventoryPanel(CGUIWnd* parent) : CGUIControl(parent)
{
    // The table owns this entry; the destructor frees it.
    m_bindings.push_back(new CGUICmdBinding(this, &CSpaceshipInventoryPanel::OnChildDropped, EV_DROPPED, ""));
}

CSpaceshipInventoryPanel::~CSpaceshipInventoryPanel()
{
    FreeNamedEntries(m_bindings);
}

const char* CSpaceshipInventoryPanel::GetClassName() const
{
    return "CSpaceshipInventoryPanel";
}

bool CSpaceshipInventoryPanel::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CSpaceshipInventoryPanel") == 0;
}

bool CSpaceshipInventoryPanel::IsDerivedFrom(const char* name) const
{
    // Answers for the base classes; the panel's own name is tested by IsClass.
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

bool CSpaceshipInventoryPanel::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    return HandleBoundEvent(m_bindings, senderName, type, sender);
}

// Only stores the pointers; the cells keep their old icons until Refresh runs.
void CSpaceshipInventoryPanel::SetInventory(CEquipmentManager* rules, CInventory* inventory)
{
    m_rules = rules;
    m_inventory = inventory;
}

CGUIWnd* CSpaceshipInventoryPanel::GetSlotContainer(int kind) const
{
    if (kind < ENGINE0 || kind > CELLS1)
        return nullptr;
    return AsWnd(FindDirectChild(GetSlotName(kind)));
}

bool CSpaceshipInventoryPanel::IsSquareName(const char* name, int* column, int* row)
{
    // The outputs are written only on success. "Square31" gives column 3 and row 1.
    if (!name || std::strlen(name) != 8 || std::strncmp(name, "Square", 6) != 0)
        return false;
    const char c = name[6], r = name[7];
    if (c < '0' || c > '9' || r < '0' || r > '9')
        return false;
    if (column)
        *column = c - '0';
    if (row)
        *row = r - '0';
    return true;
}

CGUIWnd* CSpaceshipInventoryPanel::GetSquare(int column, int row, int kind) const
{
    CGUIWnd* container = GetSlotContainer(kind);
    // Each coordinate must be one digit, or the name built below would be longer than the eight
    // characters a cell name has.
    if (!container || column < 0 || column > 9 || row < 0 || row > 9)
        return nullptr;
    char name[16];
    std::snprintf(name, sizeof name, "Square%d%d", column, row);
    return AsWnd(container->FindDirectChild(name));
}

// ---- Showing the inventory ----------------------------------------------------------------------

void CSpaceshipInventoryPanel::Refresh()
{
    CGUIControl::Refresh();
    if (!m_inventory)
        return;
    for (const CEquipSlot& slot : m_inventory->slots) {
        // Cleared even when the slot is empty, otherwise the icon of a module just removed would
        // stay.
        ClearSlotKind(slot.type);
        if (!slot.entries.empty())
            FillSlotKind(slot.type);
    }
}

// Only the contents of cells are removed. The cells and any other decoration of the container
// stay, so the child index remains valid during the loop.
void CSpaceshipInventoryPanel::ClearSlotKind(int kind)
{
    CGUIWnd* container = m_inventory && kind != SLOT_CONTROL1 ? GetSlotContainer(kind) : nullptr;
    if (!container)
        return;
    for (int i = 0; i < container->GetChildCount(); ++i)
        if (CGUIWnd* cell = AsWnd(container->GetChild(i)); cell && IsSquareName(cell->GetNameText()))
            EmptyCell(cell);
}

void CSpaceshipInventoryPanel::FillSlotKind(int kind)
{
    if (!m_inventory || kind == SLOT_CONTROL1)
        return;
    CEquipSlot* slot = m_inventory->SlotOfKind(kind);
    if (!slot)
        return;
    for (const InventoryItem& entry : slot->entries)
        if (entry.item)
            PlaceItemIcon(kind, *entry.item, entry.posX, entry.posY);
}

// Any old icon is removed before the new one is made, so a cell stays empty when there is no owner
// or no item template.
void CSpaceshipInventoryPanel::PlaceItemIcon(int kind, const CItem& item, int column, int row)
{
    CGUIWnd* cell = GetSquare(column, row, kind);
    if (!cell) {
        // A save may hold a module where this definition has no cell: it stays fitted, unseen.
        LogNote("Spaceship: no cell %d,%d in %s for a fitted module\n", column, row, GetSlotName(kind));
        return;
    }
    EmptyCell(cell);
    CGUIWnd* control = m_owner ? m_owner->CreateItemControl() : nullptr;
    if (!control)
        return;
    SetUpShipItemControl(control, &item, item.tagId, true);
    cell->AddChild(control, true);
    control->SetPosX(0);
    control->SetPosY(0);
    control->SetSelectedState(true);
}

// Asks only about position 0,0, so a module elsewhere in the slot does not count.
bool CSpaceshipInventoryPanel::IsOccupied(int kind) const
{
    return m_inventory && m_inventory->OccupantAt(0, 0, kind) >= 0 && m_inventory->HasSlot(kind);
}

namespace {

// A held container still shows its module: it is disabled with its children drawn, and passes no
// input to them.
void Hold(CGUIWnd* container, bool held)
{
    if (held)
        container->Disable(true);
    else
        container->Enable();
}

} // namespace

// Follows the fitting order from the inventory, not from the icons. With only the first engine
// fitted, the second engine's container opens and both cell blocks stay hidden; adding the control
// module opens the first block, and the second block waits for the second engine.
void CSpaceshipInventoryPanel::UpdateSlotAvailability()
{
    const bool engine0 = IsOccupied(ENGINE0), engine1 = IsOccupied(ENGINE1), control0 = IsOccupied(CONTROL0);
    if (CGUIWnd* container = GetSlotContainer(ENGINE0)) {
        container->Show();
        Hold(container, engine0);
    }
    if (CGUIWnd* container = GetSlotContainer(ENGINE1)) {
        ShowIf(container, engine0);
        Hold(container, engine1);
    }
    if (CGUIWnd* container = GetSlotContainer(CONTROL0)) {
        container->Show();
        Hold(container, control0);
    }
    ShowIf(GetSlotContainer(CELLS0), control0 && engine0);
    ShowIf(GetSlotContainer(CELLS1), control0 && engine1);
}

// ---- Drops --------------------------------------------------------------------------------------

void CSpaceshipInventoryPanel::OnChildDropped(CGUIHierarchyObject* targetObject)
{
    CGUIWnd* dragged = AsWnd(GetDraggedObject());
    CGUIWnd* target = AsWnd(targetObject);
    if (!dragged || !target || target == dragged)
        return;
    // A filled cell is covered by its icon, so a drop there names the icon; its parent is the cell
    // meant.
    if (IsItemControl(target))
        target = AsWnd(target->GetParent());
    if (target && IsSquareName(target->GetNameText()))
        DropIntoSquare(target, dragged);
}

// The item and its control travel separately: the item comes from the mouse bag, the control from
// the drag. Every path must settle both. True means the inventory took the item and the control
// now sits in the cell.
bool CSpaceshipInventoryPanel::DropIntoSquare(CGUIWnd* square, CGUIWnd* dragged, bool refreshNow)
{
    if (!square || !IsItemControl(dragged))
        return false;
    int column = 0, row = 0;
    const bool cell = IsSquareName(square->GetNameText(), &column, &row);
    CGUIWnd* container = AsWnd(square->GetParent());
    // The name alone is not enough: the container must also be the panel's own for that kind, so a
    // square of a list elsewhere ends as undefined and is refused.
    int kind = container ? FindSlotKind(container->GetNameText()) : SLOT_UNDEFINED;
    // Only the panel's own containers are slot kinds here.
    if (!cell || kind < ENGINE0 || kind > CELLS1 || GetSlotContainer(kind) != container)
        kind = SLOT_UNDEFINED;

    CInventory* mouse = m_rules ? m_rules->GetMouse() : nullptr;
    // From here the local pointer owns the item, so it must be placed or handed on before
    // returning.
    std::unique_ptr<CItem> held = mouse ? mouse->TakeFirstItem(SLOT_MOUSE_BAG) : nullptr;
    bool placed = false;
    if (held && m_inventory && kind != SLOT_UNDEFINED) {
        int x = column, y = row, target = kind;
        if (m_inventory->CanPlaceItem(held.get(), x, y, target, false) && target == kind) {
            // Read before placing, because a successful placement empties the pointer.
            const int tag = held->tagId;
            std::unique_ptr<CItem> displaced = m_inventory->PlaceItem(held, target);
            // An emptied pointer is the sign of success; a module that had to make room comes back
            // as the result and goes to the store.
            placed = held == nullptr;
            if (displaced && m_rules && m_rules->store)
                m_rules->store->AddReturnedItem(std::move(displaced));
            if (placed) {
                // Freed from the drag before the cell is emptied and the control is added to its
                // new parent.
                TakeOutOfDrag(dragged);
                dragged->SetTag(tag);
                // Whatever the cell showed (a displaced module's icon) leaves it.
                CGUIWnd* home = GetSquare(x, y, kind);
                if (!home)
                    home = square;
                // The drop may be dispatched through an icon of that cell: icons leave it through the
                // window, which deletes them after the dispatch.
                while (home->GetChildCount() > 0) {
                    CGUIWnd* icon = AsWnd(home->GetChild(0));
                    const int before = home->GetChildCount();
                    if (!icon || !m_owner)
                        break;
                    m_owner->DiscardControl(icon);
                    // Stops when discarding did not shrink the cell, which would otherwise loop
                    // forever.
                    if (home->GetChildCount() >= before)
                        break;
                }
                if (!m_owner)
                    EmptyCell(home);
                PutControlIntoSquare(home, dragged);
            }
        }
    }
    if (held) {
        // Refused: the item goes back to the store (into the bag again only without a store).
        if (m_rules && m_rules->store)
            m_rules->store->AddReturnedItem(std::move(held));
        else if (CEquipSlot* bag = mouse ? mouse->SlotOfKind(SLOT_MOUSE_BAG) : nullptr) {
            InventoryItem entry;
            entry.item = std::move(held);
            bag->entries.push_back(std::move(entry));
        }
    }
    // Also reached when the bag held nothing: the control then stands for no item and is given up.
    // Without an owner to defer the deletion it is deleted here.
    if (!placed) {
        if (m_owner) {
            m_owner->DiscardControl(dragged);
            m_owner->ReturnHeldItem();
        } else {
            TakeOutOfDrag(dragged);
            delete dragged;
        }
    }
    // Runs after a refusal too, since the store may have received the item back.
    if (m_owner) {
        if (refreshNow)
            m_owner->Refresh();
        else
            m_owner->RequestRefresh();
    }
    return placed;
}

// The control being dragged is released by cancelling the drag; any other is detached from its
// parent by hand. Either way it survives, and the caller must place or delete it.
void CSpaceshipInventoryPanel::TakeOutOfDrag(CGUIWnd* control)
{
    if (!control)
        return;
    if (GetDraggedObject() == control) {
        CancelDrag(false);
        return;
    }
    if (CGUIHierarchyObject* parent = control->GetParent(); parent && parent != control)
        parent->RemoveChild(control);
    control->SetParent(nullptr);
}

void CSpaceshipInventoryPanel::PutControlIntoSquare(CGUIWnd* square, CGUIWnd* control)
{
    if (!square || !control)
        return;
    square->AddChild(control, true);
    control->SetDragEnabled(true);
    control->SetPosX(0);
    control->SetPosY(0);
}

// Without an item the control gets tag -1, an empty caption and tooltip, and cannot be dragged,
// even if the caller asked for it.
void SetUpShipItemControl(CGUIWnd* control, const CItem* item, int id, bool draggable)
{
    if (!control)
        return;
    // Only an item panel can show the item itself; other template controls get just the text, tag
    // and drag flag.
    if (auto* panel = dynamic_cast<CDummyItemPanel*>(control))
        panel->SetItem(item, draggable);
    control->SetName("ControlItem");
    control->SetTag(item ? id : -1);
    olk::CLocString text;
    if (item)
        text = item->GetName();
    control->SetCaption(text, false);
    control->SetTooltip(text);
    control->SetDragEnabled(draggable && item != nullptr);
}
