/*
 * Draws the active unit's inventory, or the item being composed, as controls in named grid
 * squares, and turns drops on those squares into equipment transactions. A drop runs from OnDrop
 * to OnPlace, which asks the rules to move the item out of the mouse bag and then either settles
 * the dragged control, reuses it for a displaced item or calls Fallback. Success marks the panel
 * dirty, and the next OnUpdate redraws the grid from the data. Two flags carry state between drop
 * events: m_retryToggle marks a silent return to the origin, and m_dropHandled swallows the extra
 * event after an exchange. The panel also keeps a scene with one camera for units and one for
 * drones.
 */
#include "game/equipgui/CInventoryPanel.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/equipgui/CItemPanel.h"
#include "game/equipgui/CUnitAttrsPanel.h"
#include "game/equipgui/CUnitTrainingPanel.h"
#include "game/equipgui/EquipPanelHost.h"
#include "game/equipgui/InventoryGrid.h"
#include "game/equipgui/PanelTexts.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/CItemModifier.h"
#include "game/items/Equipment.h"
#include "game/items/SEquipTransaction.h"
#include "game/strat/economy/CEquipmentManager.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/people/CUnitAttribute.h"
#include "libvorrel/core/math/Vector4.h"
#include "libvorrel/scene/rendering/CameraController.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <cstring>
#include <memory>

namespace {

constexpr int EV_LEFT_DOWN = 26;
constexpr int EV_DROP = 25;
constexpr int EV_RIGHT_DOWN = 32;
constexpr int SPEED_SKILL = 7;
constexpr int SLOT_DRON_SLOT2 = 21;
constexpr int SLOT_DRON_SLOT3 = 22;
constexpr int SLOT_DRON_CHASSIS = 23;

// The containers HideAllContainers hides, by container kind.
constexpr int SHOWN_CONTAINERS[] = {2, 3, 4, 6, 5, 8, 9, 10};

// Item controls are recognised by name alone, so a control made elsewhere must be called
// ControlItem to take part in drops.
bool IsItemControl(const CGUIHierarchyObject* control)
{
    return control && std::strcmp(control->GetNameText(), "ControlItem") == 0;
}

bool IsSquare(const CGUIHierarchyObject* control)
{
    int x = 0, y = 0;
    return control && ParseGridSquareName(control->GetNameText(), x, y);
}

void SetShown(CGUIWnd* control, bool shown)
{
    if (!control)
        return;
    if (shown)
        control->Show();
    else
        control->Hide();
}

} // namespace

CInventoryPanel::CInventoryPanel(CGUIWnd* parent) : TBoundPanel<CScenePanel>(parent, 0)
{
    BuildBindings();
    const Vector4 position(100.0f, -200.0f, 200.0f, 0.0f);
    const Vector4 colour(1.0f, 1.0f, 1.0f, 1.0f);
    sceneObject.SetSceneLight(&position, &colour);
    AddCameras();
}

// The copy shares the rules and window pointers but makes its own bindings, light and cameras. The
// drag flags are not taken from the source.
CInventoryPanel::CInventoryPanel(const CInventoryPanel& source)
    : TBoundPanel<CScenePanel>(source), m_rules(source.m_rules), m_window(source.m_window),
      m_animateModel(source.m_animateModel)
{
    BuildBindings();
    const Vector4 position(100.0f, -200.0f, 200.0f, 0.0f);
    const Vector4 colour(1.0f, 1.0f, 1.0f, 1.0f);
    sceneObject.SetSceneLight(&position, &colour);
    AddCameras();
}

CInventoryPanel::~CInventoryPanel() = default;

const char* CInventoryPanel::GetClassName() const
{
    return "CInventoryPanel";
}

bool CInventoryPanel::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CInventoryPanel") == 0;
}

bool CInventoryPanel::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CScenePanel") == 0) || CScenePanel::IsDerivedFrom(name);
}

CGUIControl* CInventoryPanel::Clone()
{
    return new CInventoryPanel(*this);
}

bool CInventoryPanel::OnShow()
{
    SetPasses(true, false, false);
    return CScenePanel::OnShow();
}

// Drops are handled here, while both mouse button presses are passed on to the parent.
void CInventoryPanel::BuildBindings()
{
    Bind(EV_DROP, "", &CInventoryPanel::OnDrop);
    BindToParent(EV_RIGHT_DOWN, "");
    BindToParent(EV_LEFT_DOWN, "");
}

void CInventoryPanel::SetLinks(CEquipmentManager* rules, IEquipPanelHost* window)
{
    m_rules = rules;
    m_window = window;
}

// ---- what is shown ------------------------------------------------------------------------------

CStratUnit* CInventoryPanel::CurrentUnit() const
{
    return m_rules ? m_rules->GetActiveUnit() : nullptr;
}

CInventory* CInventoryPanel::Inventory() const
{
    return m_rules ? m_rules->GetActiveUnitInventory() : nullptr;
}

// Tells which data source the panel draws from: the modifier during a composition, otherwise the
// active unit's inventory. Once this is true, m_rules and its modifier can be used without further
// tests.
bool CInventoryPanel::InComposition() const
{
    return m_rules && m_rules->modifierActive && m_rules->modifier;
}

bool CInventoryPanel::IsDroneComposition() const
{
    return InComposition() && m_rules->compositionOwner != nullptr;
}

// Container controls are found by name: the modifier's own name in a composition, otherwise the
// name that belongs to the inventory's kind. The result can be null, and callers must allow for
// that.
CGUIWnd* CInventoryPanel::ShownContainer() const
{
    if (InComposition())
        return AsWnd(FindChild(m_rules->modifier->name.c_str()));
    const CInventory* inventory = Inventory();
    if (!inventory)
        return nullptr;
    return AsWnd(FindChild(CEquipmentManager::GetContainerKindName(inventory->kind)));
}

// The order matters: all containers are hidden first, so that the one shown next is not hidden
// again, and the slots are filled last.
void CInventoryPanel::Refresh()
{
    HideAllContainers();
    ShowContainer();
    ShowSlots();
}

void CInventoryPanel::RefreshAndNotify()
{
    Refresh();
    OnRefreshed();
}

// Does the redraw that OnPlace asked for through m_dirty. Several changes between two updates cost
// one redraw.
void CInventoryPanel::Rebuild()
{
    if (!m_dirty)
        return;
    Refresh();
    m_dirty = false;
}

void CInventoryPanel::HideAllContainers()
{
    for (int kind : SHOWN_CONTAINERS)
        if (CGUIWnd* container = AsWnd(FindChild(CEquipmentManager::GetContainerKindName(kind))))
            container->Hide();
}

void CInventoryPanel::ShowContainer()
{
    CGUIWnd* load = AsWnd(FindChild("ContainerLoad"));
    CGUIWnd* container = nullptr;
    if (InComposition()) {
        container = ShownContainer();
        SetShown(load, false);
        if (!container)
            return;
        // The set name belongs to compositions that are not a drone's.
        SetShown(AsWnd(container->FindChild("ContainerSetName")), !IsDroneComposition());
    } else {
        const CStratUnit* unit = CurrentUnit();
        const bool shown = Inventory() && !(unit && unit->IsDrone());
        // A drone, or a soldier without an inventory, carries no load either.
        SetShown(load, shown);
        if (!shown)
            return;
        container = ShownContainer();
    }
    SetShown(container, true);
}

// Rebuilds the squares and the list of shown slots. For a unit, the slots come from its inventory;
// in a composition they come from the configured inventory record for the container, filtered by
// the modifier's hard points. A drone outside a composition leaves the list empty.
void CInventoryPanel::ShowSlots()
{
    m_shownSlots.clear();
    if (!InComposition()) {
        CInventory* inventory = Inventory();
        const CStratUnit* unit = CurrentUnit();
        if (!inventory || (unit && unit->IsDrone()))
            return;
        for (const CEquipSlot& slot : inventory->slots) {
            const int kind = slot.type;
            const bool holds = !slot.entries.empty();
            // Squares are cleared even for an empty slot, otherwise the control of an item that
            // has left would stay visible.
            ClearSlotSquares(kind);
            m_shownSlots.push_back(kind);
            if (holds)
                ShowSlotItems(kind);
        }
        return;
    }
    const char* containerName = m_rules->modifier->name.c_str();
    const int containerKind = CEquipmentManager::FindContainerKind(containerName);
    // Without the database or a matching record there are no slots to go through, and only the
    // drone control at the end is still updated.
    const CInventory* record = g_GameConfigDB ? g_GameConfigDB->inventoryTable.FindById(containerKind) : nullptr;
    CGUIWnd* container = ShownContainer();
    bool secondDroneSlot = false;
    if (record)
        for (const CEquipSlot& slot : record->slots) {
            const int kind = slot.type;
            ClearSlotSquares(kind);
            m_shownSlots.push_back(kind);
            CGUIWnd* slotControl =
                container ? AsWnd(container->FindChild(CEquipmentManager::GetSlotName(kind))) : nullptr;
            // A slot needs a hard point of the same name on the modifier. The chassis slot is
            // hidden in a drone composition even if the hard point exists. Hidden slots have
            // already been cleared and still count in m_shownSlots.
            const bool hidden = !m_rules->modifier->HasHardPoint(CEquipmentManager::GetSlotName(kind)) ||
                                (kind == SLOT_DRON_CHASSIS && IsDroneComposition());
            if (hidden) {
                SetShown(slotControl, false);
                continue;
            }
            SetShown(slotControl, true);
            ShowSlotItems(kind);
            // Either of the two slots holding a part is enough to show the double slot control
            // below.
            if ((kind == SLOT_DRON_SLOT2 || kind == SLOT_DRON_SLOT3) &&
                m_rules->modifier->GetAttached(CEquipmentManager::GetSlotName(kind)))
                secondDroneSlot = true;
        }
    if (container && std::strcmp(containerName, "Dron") == 0)
        SetShown(AsWnd(container->FindChild("DoublDronSlot")), secondDroneSlot);
}

void CInventoryPanel::ShowSlotItems(int kind)
{
    if (InComposition()) {
        // A hard point holds a single part and has no grid position, so the part is drawn at
        // square 0, 0.
        if (CItem* item = m_rules->modifier->GetAttached(CEquipmentManager::GetSlotName(kind)))
            PlaceItem(item, 0, 0, kind, true);
        return;
    }
    CInventory* inventory = Inventory();
    CEquipSlot* slot = inventory ? inventory->SlotOfKind(kind) : nullptr;
    if (!slot)
        return;
    for (InventoryItem& entry : slot->entries)
        if (entry.item)
            PlaceItem(entry.item.get(), entry.posX, entry.posY, kind, true);
}

// Coordinates run from 0 to 9 on both axes; x = 10 gives null, as does a missing container or slot
// control. The square must be a direct child of the slot, because its name holds only the
// coordinates and other slots can use the same ones.
CGUIWnd* CInventoryPanel::FindSquare(int x, int y, int kind) const
{
    if (x < 0 || x > 9 || y < 0 || y > 9)
        return nullptr;
    CGUIWnd* container = ShownContainer();
    CGUIWnd* slot = container ? AsWnd(container->FindChild(CEquipmentManager::GetSlotName(kind))) : nullptr;
    return slot ? AsWnd(slot->FindDirectChild(GridSquareName(x, y).c_str())) : nullptr;
}

// Empties the squares of one slot and leaves the slot's other children alone. The modal counts
// must come off before the children are removed, since the loop reads them from those children.
void CInventoryPanel::ClearSlotSquares(int kind)
{
    CGUIWnd* container = ShownContainer();
    CGUIWnd* slot = container ? AsWnd(container->FindChild(CEquipmentManager::GetSlotName(kind))) : nullptr;
    if (!slot)
        return;
    for (int i = 0; i < slot->GetChildCount(); ++i) {
        CGUIWnd* square = AsWnd(slot->GetChild(i));
        if (!square || !IsSquare(square))
            continue;
        // The item controls were counted into the square's ancestors when they were placed.
        for (int j = 0; j < square->GetChildCount(); ++j)
            if (CGUIWnd* child = AsWnd(square->GetChild(j)); child && child->GetModalCount() > 0)
                square->ChangeModalCount(false);
        square->RemoveAllChildren();
    }
}

// Picks the picture by shape and usability, and gives an empty string when the record, database or
// shape row is missing. A pistol in SLOT_LEFT_HAND uses the HAND_SHAPE row, while the same pistol
// in another slot uses the shape from its own record.
const char* CInventoryPanel::ItemPicture(const CItem& item, int kind, int usability)
{
    const Equipment* record = item.GetRecord();
    if (!record || !g_GameConfigDB)
        return "";
    const CShapeTable& shapes = g_GameConfigDB->shapeTable;
    int shape = record->shape;
    if (!item.IsTwoHanded() && (kind == SLOT_LEFT_HAND || kind == SLOT_RIGHT_HAND)) {
        // The hands' squares are wider than the grid's: a pistol fills them with the hand shape.
        const int hand = shapes.FindByName(HAND_SHAPE);
        if (hand >= 0)
            shape = hand;
    }
    const CShapeRecord* row = shapes.GetAt(shape);
    return row ? row->GetPictureName(usability).c_str() : "";
}

namespace {

// The control shows the picture of its item's shape behind the item.
void SetPicture(CGUIWnd* control, const CItem& item, int kind, int usability)
{
    const char* picture = CInventoryPanel::ItemPicture(item, kind, usability);
    // An item panel is given the picture even when it is empty; other controls keep their present
    // model in that case.
    if (auto* panel = dynamic_cast<CDummyItemPanel*>(control))
        panel->SetPicture(picture);
    else if (control && *picture)
        control->SetModel(picture);
}

} // namespace

// Replaces whatever the square holds with a new control for the item and returns it, or null if
// there is no square or item. The window makes the control when it can; otherwise a plain
// CItemPanel is used.
CGUIWnd* CInventoryPanel::PlaceItem(CItem* item, int x, int y, int kind, bool selectable)
{
    CGUIWnd* square = FindSquare(x, y, kind);
    if (!square || !item)
        return nullptr;
    for (int j = 0; j < square->GetChildCount(); ++j)
        if (CGUIWnd* child = AsWnd(square->GetChild(j)); child && child->GetModalCount() > 0)
            square->ChangeModalCount(false);
    square->RemoveAllChildren();
    CGUIWnd* control = m_window ? m_window->CreateItemControl(square, item, false) : nullptr;
    if (!control) {
        auto* own = new CItemPanel(square);
        square->AddChild(own, false);
        own->SetPos(0, 0);
        control = own;
    }
    if (auto* panel = dynamic_cast<CDummyItemPanel*>(control))
        panel->SetItem(item, false);
    // In a composition no unit is passed, so usability is not asked for the active unit there.
    const int usability = m_rules ? m_rules->GetItemUsability(*item, InComposition() ? nullptr : CurrentUnit()) : 0;
    SetPicture(control, *item, kind, usability);
    // Items in implant slots stay fixed, even when the caller asks for a selectable control.
    const bool draggable = selectable && !CEquipmentManager::IsImplantSlot(kind);
    control->SetMoveEnabled(draggable, 0);
    control->SetDragEnabled(draggable);
    // An item covers several squares: the grid passes the pointer on to it beyond its own square.
    control->ChangeModalCount(true);
    if (m_rules) {
        // The control is new, so its selected state has to be restored from the rules. Slot and
        // tag must both match: a selection of item 12 in another slot does not mark this control.
        const SEquipSelection& primary = m_rules->lastPrimarySelection;
        const SEquipSelection& secondary = m_rules->lastSecondarySelection;
        const bool selected = (primary.eLocation == kind && primary.tagInt == item->tagId) ||
                              (secondary.eLocation == kind && secondary.tagInt == item->tagId);
        if (selected)
            control->SetSelectedState(true);
    }
    return control;
}

// Puts an existing control, the one that was dragged, into a square instead of making a new one.
// The caller must pass the slot and position where the item really ended up.
void CInventoryPanel::PutControl(CGUIWnd* control, int x, int y, int kind, const CItem* item)
{
    CGUIWnd* square = FindSquare(x, y, kind);
    if (!square || !control)
        return;
    square->AddChild(control, true);
    control->SetPos(0, 0);
    const bool draggable = !CEquipmentManager::IsImplantSlot(kind);
    control->SetMoveEnabled(draggable, 0);
    control->SetDragEnabled(draggable);
    // A control that still has its count from before needs only its new square raised; raising the
    // control as well would count it twice. This mirrors ClearSlotSquares, which lowers the square
    // once for each counted child.
    if (control->GetModalCount() > 0)
        square->ChangeModalCount(true);
    else
        control->ChangeModalCount(true);
    // Putting on armour can leave the helmet slot empty. If it exists and holds nothing, its
    // squares are cleared so that no helmet control without an item remains.
    if (kind == SLOT_ARMOR) {
        CInventory* inventory = Inventory();
        if (inventory && inventory->HasSlot(SLOT_HELMET) && inventory->CountItemsInSlot(SLOT_HELMET) == 0)
            ClearSlotSquares(SLOT_HELMET);
    }
    if (item) {
        const int usability = m_rules ? m_rules->GetItemUsability(*item, InComposition() ? nullptr : CurrentUnit()) : 0;
        SetPicture(control, *item, kind, usability);
    }
}

// ---- drops --------------------------------------------------------------------------------------

void CInventoryPanel::OnDrop(CGUIHierarchyObject* targetObject)
{
    CGUIWnd* target = AsWnd(targetObject);
    CGUIWnd* dragged = AsWnd(GetDraggedObject());
    if (!target || target == dragged)
        return;
    // This test comes before the target is looked at, so the extra event is used up wherever it
    // lands.
    if (m_dropHandled) {
        // The drop that became a transaction sends one more drop event: it is not a new drop.
        m_dropHandled = false;
        return;
    }
    // Item controls sit directly in their squares, so a drop on an occupied square is traced to
    // the square through the parent.
    if (IsItemControl(target))
        target = AsWnd(target->GetParent());
    // During a return started by Fallback the toggle is true, which makes this placement silent.
    if (target && IsSquare(target))
        OnPlace(target, dragged, m_retryToggle, false);
}

// Moves the dragged item from the mouse bag into the square and brings the control into line with
// the result. It handles three outcomes: refused, exchanged for another item, or placed with the
// mouse bag left empty. With silent set, a refusal shows no message and does not call Fallback.
// The dragged control may be deleted here, so callers must not use it afterwards without checking.
void CInventoryPanel::OnPlace(CGUIWnd* square, CGUIWnd* dragged, bool silent, bool handsOnly)
{
    if (!square || !IsItemControl(dragged))
        return;
    int x = 0, y = 0;
    if (!ParseGridSquareName(square->GetNameText(), x, y))
        return;
    const CGUIHierarchyObject* slotControl = square->GetParent();
    // The slot kind comes from the name of the square's parent, so squares must stay direct
    // children of their slot control.
    const int targetKind = slotControl ? CEquipmentManager::FindSlotKind(slotControl->GetNameText()) : SLOT_UNDEFINED;

    SEquipTransaction t;
    t.ResetSimple();
    SEquipTransactionSimpleData& e = t.simple.front();
    e.x = x;
    e.y = y;
    e.itemId = dragged->GetTag();
    e.sourceLocation = SLOT_MOUSE_BAG;
    e.targetLocation = targetKind;
    t.dontShowMessage = silent;
    const int itemId = e.itemId;

    // The range test relies on the hand kinds and the backpack being numbered next to each other.
    const bool handKind = targetKind >= SLOT_LEFT_HAND && targetKind <= SLOT_BACKPACK;
    // The handsOnly limit counts only for placements that are not silent. A drop it rejects never
    // reaches ExecuteTransaction, so the item stays in the mouse bag.
    const bool applied = !(!silent && handsOnly && !handKind) && m_rules && m_rules->ExecuteTransaction(t);
    if (!applied) {
        // Skipping this for a silent attempt ends the recursion, because Fallback itself starts
        // the silent attempt through OnDrop.
        if (!silent)
            Fallback(dragged);
        AfterDrop();
        return;
    }

    // Clearing the toggle tells Fallback that the silent return succeeded.
    m_retryToggle = false;
    // What the move displaced lies in the mouse bag now, and the dragged control shows it.
    CItem* displaced = m_rules->GetMouseItem();
    if (displaced) {
        if (t.reload) {
            displaced->tooltip = olk::CLocString();   // built again when next needed
            if (auto* panel = dynamic_cast<CDummyItemPanel*>(dragged))
                panel->SetItem(displaced, true);
            if (m_window) {
                m_window->SelectItem(displaced, SLOT_MOUSE_BAG, displaced->tagId, false);
                m_window->ShowItemDetails(m_rules->GetMouseItem());
                m_window->SelectItem(displaced, SLOT_MOUSE_BAG, displaced->tagId, false);
            }
        } else {
            if (auto* panel = dynamic_cast<CDummyItemPanel*>(dragged))
                panel->SetItem(displaced, true);
            // The tag is what the next drop sends as its item id. If item 12 displaces item 7, the
            // tag becomes 7, and the next drop moves item 7.
            dragged->SetTag(displaced->tagId);
            if (m_window)
                m_window->ShowItemDetails(displaced);
        }
        if (m_window)
            m_window->SetDragging(true, true);
        m_dropHandled = true;
        if (CEquipmentManager::IsImplantSlot(targetKind)) {
            // An implant is fixed: the displaced one does not come back to the player.
            m_rules->SetPrimarySelection(targetKind, itemId);
            m_rules->SetSecondarySelection(SLOT_MOUSE_BAG, -1);
            CancelDrag(false);
            // The parent must let go of the control before it is deleted, or it would keep a
            // dangling pointer.
            if (CGUIHierarchyObject* parent = dragged->GetParent(); parent && parent != dragged)
                parent->RemoveChild(dragged);
            delete dragged;
            dragged = nullptr;
            // The displaced implant is taken out of the mouse bag, otherwise it would still count
            // as the item in hand.
            if (CInventory* mouse = m_rules->GetMouse())
                mouse->TakeFirstItem(SLOT_MOUSE_BAG);
            if (m_window)
                m_window->FillStoreList();
        } else {
            // The control now stands for the displaced item and stays in the player's hand, ready
            // for the next drop.
            dragged->SetMoveEnabled(false);
            dragged->SetDragEnabled(true);
            dragged->SetSelectedState(false);
        }
    } else {
        // The item left the mouse bag: the drag is over.
        CancelDrag(false);
        // A reload that leaves nothing in the mouse bag has no item left for the control to show,
        // so the control goes and the selections are cleared.
        if (t.reload) {
            if (m_window) {
                m_window->ClearSelections(true, true);
                m_window->ClearItemDetails();
            }
            if (CGUIHierarchyObject* parent = dragged->GetParent(); parent && parent != dragged)
                parent->RemoveChild(dragged);
            delete dragged;
            dragged = nullptr;
        } else if (CEquipmentManager::IsImplantSlot(targetKind)) {
            // An implant shows no control of its own in the grid.
            if (CGUIHierarchyObject* parent = dragged->GetParent(); parent && parent != dragged)
                parent->RemoveChild(dragged);
            delete dragged;
            dragged = nullptr;
            if (m_window)
                m_window->FillStoreList();
        } else {
            CInventory* inventory = Inventory();
            const InventoryItem* entry = inventory ? inventory->EntryById(itemId, targetKind) : nullptr;
            // The inventory may have moved it (a two-handed item into the right hand).
            int kind = targetKind;
            // If item 12 was dropped on the left hand but is not listed there, the right hand is
            // searched; when found, kind changes so that the control and the selection both follow
            // the item.
            if (!entry && inventory && targetKind == SLOT_LEFT_HAND) {
                entry = inventory->EntryById(itemId, SLOT_RIGHT_HAND);
                kind = entry ? SLOT_RIGHT_HAND : kind;
            }
            // The entry's own position wins over the square that was dropped on. Without an entry,
            // the dropped square is used and the rules supply the item.
            if (entry)
                PutControl(dragged, entry->posX, entry->posY, kind, entry->item.get());
            else
                PutControl(dragged, x, y, kind, m_rules->GetItemAt(kind, itemId));
            if (m_window) {
                m_window->SelectItem(m_rules->GetItemAt(kind, itemId), kind, itemId, true);
                m_window->AfterItemMove(dynamic_cast<CGUIControl*>(dragged), t);
                m_window->FillStoreList();
            }
        }
    }
    m_dirty = true;
    UpdateCamera();
    if (m_window)
        m_window->ToggleSlotFilter(nullptr, false);
    AfterDrop();
}

// Deals with a refused drop. It first tries the square the drag began on and, if that fails or
// there is none, hands the item to the window, or back to the rules when no window is set.
void CInventoryPanel::Fallback(CGUIWnd* dragged)
{
    if (m_retryToggle) {
        m_retryToggle = false;
        return;
    }
    m_retryToggle = true;
    CGUIWnd* origin = AsWnd(GetDragOrigin());
    if (origin && IsSquare(origin)) {
        // Back where it came from, silently: the retry toggle is the silent flag now.
        OnDrop(origin);
        // A silent return the rules refused would strand the item in the mouse bag.
        if (m_retryToggle && m_rules && m_rules->GetMouseItem() && GetDraggedObject() == dragged) {
            m_retryToggle = false;
            if (m_window)
                m_window->OnDropOnWindow(dynamic_cast<CGUIControl*>(dragged));
            else
                m_rules->ReturnMouseItem();
        }
        return;
    }
    if (m_window)
        m_window->OnDropOnWindow(dynamic_cast<CGUIControl*>(dragged));
    else if (m_rules)
        m_rules->ReturnMouseItem();
}

// Runs after refused drops as well as successful ones. The bonuses are recomputed first because
// the bars and the load display are refreshed from the unit afterwards.
void CInventoryPanel::AfterDrop()
{
    CStratUnit* unit = CurrentUnit();
    if (unit)
        unit->RecomputeEquipmentBonuses();
    if (m_window) {
        if (CUnitAttrsPanel* attrs = m_window->GetAttrsPanel())
            attrs->RefreshSkillBars(unit);
        if (CUnitTrainingPanel* training = m_window->GetTrainingPanel())
            training->RefreshAttributeBars(unit);
    }
    ShowLoad(unit);
}

// ---- load, camera and scene ---------------------------------------------------------------------

void CInventoryPanel::ShowLoad(CStratUnit* unit)
{
    if (!unit)
        return;
    const CCharacter* character = unit->GetCharacter();
    // A unit without a character counts as having speed skill 0.
    const int speed = character ? character->GetSkillLevel(SPEED_SKILL) : 0;
    const LoadDisplay load = ComputeLoadDisplay(unit->GetInventoryWeight(), unit->GetCarryCapacity(), speed);
    // The doubled percent sign prints one: a load of 45 reads 45%. Either label may be missing
    // from the layout.
    if (CGUIWnd* label = AsWnd(FindChild("Load")))
        label->SetCaption(FormatInt(u"%d%%", load.percent), false);
    if (CGUIWnd* label = AsWnd(FindChild("Speed")))
        label->SetCaption(FormatSkillLevelText(load.speedLevel), false);
}

void CInventoryPanel::UpdateCamera()
{
    if (!m_rules)
        return;
    UScene* scene = sceneObject.GetScene();
    // A negative index means there is no such camera, as after ReleaseScene, and the scene itself
    // may be gone too.
    auto activate = [&](int camera) {
        if (scene && camera >= 0)
            scene->SetActiveCamera(camera);
    };
    if (InComposition()) {
        const CItem* composed = m_rules->modifier->GetWorkingCopy();
        // The drone camera is used if the composition has an owner or the composed item is itself
        // a drone body.
        const bool drone = IsDroneComposition() || (composed && composed->IsDroneBody());
        activate(drone ? m_droneCamera : m_unitCamera);
        // Units are hidden so that the scene shows the composed item without a soldier in it.
        if (m_rules->barracks)
            m_rules->barracks->HideUnitsInScene(&sceneObject);
        return;
    }
    activate(m_unitCamera);
    m_rules->AttachActiveUnitModel(&sceneObject);
}

// Loads both cameras, keeps the indices the scene returns and makes the unit camera active. It
// needs an existing scene and must run again for each new one, because the indices belong to that
// scene.
void CInventoryPanel::AddCameras()
{
    UScene* scene = sceneObject.GetScene();
    if (!scene)
        return;
    auto add = [&](const char* file) {
        auto camera = std::make_unique<CameraController>();
        camera->LoadFromFile(file);
        // The unique_ptr holds the camera while it loads; release then hands the pointer to the
        // scene.
        return scene->AddCamera(camera.release(), nullptr);
    };
    m_unitCamera = add(UNIT_CAMERA);
    m_droneCamera = add(DRONE_CAMERA);
    scene->SetActiveCamera(m_unitCamera);
}

void CInventoryPanel::ReleaseScene()
{
    sceneObject.DestroyScene();
    // The old indices mean nothing without their scene, and -1 makes UpdateCamera skip them until
    // AddCameras sets new ones.
    m_droneCamera = m_unitCamera = -1;
    m_lastTime = 0;
}

void CInventoryPanel::RestoreScene()
{
    if (!sceneObject.GetScene()) {
        sceneObject.CreateScene();
        sceneObject.SetupDefaultLights();
        AddCameras();
    }
    // Zero makes the next OnUpdate skip the scene step, so the time spent hidden does not arrive
    // as one large jump.
    m_lastTime = 0;
}

void CInventoryPanel::OnUpdate()
{
    // A pending redraw comes first, so the frame works with controls that match the data.
    Rebuild();
    const unsigned now = GetGUITime();
    CStratUnit* unit = CurrentUnit();
    // Only a soldier whose body has a node in a scene is animated, and only when m_animateModel
    // allows it.
    if (unit && m_animateModel && !unit->IsDrone() && unit->body.node)
        unit->Update(int(now), false, true, true);
    // The first frame only records the time: with 5000 stored, a frame at 5016 advances the scene
    // by 16. The unsigned subtraction stays right when the clock wraps round.
    if (m_lastTime != 0)
        sceneObject.Update(int(now - m_lastTime), 1.0f);
    m_lastTime = now;
    UpdateViewport();
}
