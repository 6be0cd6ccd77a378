/*
 * Lets the player fit modules to the ship by dragging them between the store list and the ship's
 * squares, and shows the resulting capacities and whether the assault can start. FindControls
 * caches the controls once the definition is read, SetGame supplies the model, and Show builds the
 * scene and fills the page. A drag has two halves that must stay in step: the control on screen
 * and the one item held in the equipment rules' mouse bag. Drops either put both back into a
 * square or discard the control and return the item to the store. They then only set
 * m_refreshPending, and OnUpdate does the rebuild.
 */
#include "game/stratgui/base/CSpaceshipConstructionWnd.h"

#include "game/equipgui/CDummyItemPanel.h"
#include "game/globe/world/SpaceShip.h"
#include "game/items/CInventory.h"
#include "game/items/Equipment.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/economy/CEquipmentManager.h"
#include "game/strat/economy/CStore.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/core/StratServices.h"
#include "game/stratgui/base/CSpaceshipInventoryPanel.h"
#include "game/stratgui/WndDisplayHelpers.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/gui/controls/CGUIProgressBar.h"
#include "libvorrel/gui/controls/CGUIScrollPanel.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/scene/game/CSceneObject.h"

#include <algorithm>
#include <cstring>

namespace {

// The values run from 1 without a gap because ReadCustomChild tests them as a range. A keyword
// added after CB_SCENE_PANEL would be turned away there until that test is widened.
enum CustomBlock { CB_DUMMY_ITEM_PANEL = 1, CB_ITEM_PANEL, CB_INVENTORY_PANEL, CB_SCENE_PANEL };

KeywordTable& CustomBlockTable()
{
    static KeywordTable table = {{CB_DUMMY_ITEM_PANEL, "DUMMY_ITEM_PANEL"},
                                 {CB_ITEM_PANEL, "ITEM_PANEL"},
                                 {CB_INVENTORY_PANEL, "INVENTORY_PANEL"},
                                 {CB_SCENE_PANEL, "SCENE_PANEL"}};
    return table;
}

// The class is checked by name before the static_cast, so a null control or one of another class
// gives null and callers need only a null test.
CGUIListBox* AsList(CGUIWnd* control)
{
    return control && (control->IsClass("CGUIListBox") || control->IsDerivedFrom("CGUIListBox"))
               ? static_cast<CGUIListBox*>(control)
               : nullptr;
}

// A null object simply does not match, which lets callers pass the result of a parent walk or a
// cast unchecked.
bool IsNamed(const CGUIHierarchyObject* object, const char* name)
{
    return object && std::strcmp(object->GetNameText(), name) == 0;
}

// The list whose item container holds the entry the control sits in (control, entry, panel, list).
CGUIWnd* ListOfControl(CGUIWnd* control)
{
    CGUIHierarchyObject* entry = control ? control->GetParent() : nullptr;
    CGUIHierarchyObject* panel = entry ? entry->GetParent() : nullptr;
    return panel ? CGUIWnd::AsWnd(panel->GetParent()) : nullptr;
}

// Both class bounds are inclusive. An item whose count in the given kind is 0 is no longer listed,
// so a module used up by a drag loses its entry at the next Refresh.
bool IsModule(const CStoreItem& item, int countKind)
{
    const Equipment* record = item.GetRecord();
    return record && record->slotClass >= CSpaceshipConstructionWnd::FIRST_MODULE_CLASS &&
           record->slotClass <= CSpaceshipConstructionWnd::LAST_MODULE_CLASS && item.GetCount(countKind) > 0;
}

// Only kinds 1 to 3 are accepted and anything else falls back to 1: a store with 2 gives 2, one
// with 0 or 7 gives 1.
int StoreCountKind(const CStore& store)
{
    return store.countKind >= 1 && store.countKind <= 3 ? store.countKind : 1;
}

} // namespace

CSpaceshipConstructionWnd::CSpaceshipConstructionWnd(GUIScreen* desktop) : CSpaceshipScreen(desktop)
{
    SetCustomChildrenByParent(true);
    RegisterHandlers();
    // Framed unless the definition gives the window a style of its own.
    SetDummyStyle(1);
    Hide();
}

// The bindings were allocated with new in RegisterHandlers and are held as plain pointers, so they
// have to be freed here by hand.
CSpaceshipConstructionWnd::~CSpaceshipConstructionWnd()
{
    DestroyShipScene();
    FreeNamedEntries(m_bindings);
}

CGUIWnd* CSpaceshipConstructionWnd::Make(GUIScreen* desktop)
{
    return new CSpaceshipConstructionWnd(desktop);
}

const char* CSpaceshipConstructionWnd::GetClassName() const
{
    return "CSpaceshipConstructionWnd";
}

bool CSpaceshipConstructionWnd::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CSpaceshipConstructionWnd") == 0;
}

bool CSpaceshipConstructionWnd::IsDerivedFrom(const char* name) const
{
    // The window's own name is not tested here; IsClass answers for it. A full type check asks
    // both, as AsList does for lists.
    return (name && std::strcmp(name, "CGUIWnd") == 0) || CSpaceshipScreen::IsDerivedFrom(name);
}

void CSpaceshipConstructionWnd::RegisterHandlers()
{
    using W = CSpaceshipConstructionWnd;
    auto bind = [this](void (W::*handler)(CGUIHierarchyObject*), int event, const char* control) {
        m_bindings.push_back(new CGUICmdBinding(this, handler, event, control));
    };
    bind(&W::OnLoad, EV_CLICKED, "ButtonLoad");
    bind(&W::OnUnload, EV_CLICKED, "ButtonUnload");
    bind(&W::OnReturn, EV_CLICKED, "ButtonReturn");
    bind(&W::OnMyrmecolAssault, EV_CLICKED, "ButtonMyrmecolAssault");
    // These three bindings name no control, because item controls are many and change with each
    // refresh. The handlers sort the events out themselves by testing for the name "ControlItem".
    bind(&W::OnDragStarted, EV_DRAG_STARTED, "");
    bind(&W::OnDroppedOnChild, EV_DROPPED, "");
    bind(&W::OnItemPressed, EV_LEFT_DOWN, "");
}

bool CSpaceshipConstructionWnd::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    return HandleBoundEvent(m_bindings, senderName, type, sender);
}

// ---- Definition --------------------------------------------------------------------------------

int CSpaceshipConstructionWnd::ReadDefinition(Loader& loader)
{
    const int result = CSpaceshipScreen::ReadDefinition(loader);
    // The lookup needs the children that the base call has just read. It also runs after a failed
    // read; controls that are absent then leave null pointers, which the other methods test for.
    FindControls();
    return result;
}

// Returns 0 for a keyword that is none of this window's blocks, -1 when the block's own definition
// fails to read, and 1 when the control was added.
int CSpaceshipConstructionWnd::ReadCustomChild(Loader& loader)
{
    loader.SetKeywordTable(CustomBlockTable());
    const int keyword = loader.ReadKeyword();
    if (keyword < CB_DUMMY_ITEM_PANEL || keyword > CB_SCENE_PANEL)
        return 0;
    // When an originator is set, the new control is built for it and added to it, not to this
    // window.
    CGUIWnd* container = GetCustomChildOriginator() ? GetCustomChildOriginator() : this;
    CGUIControl* control = nullptr;
    switch (keyword) {
    case CB_INVENTORY_PANEL: control = new CSpaceshipInventoryPanel(container); break;
    // The ship view is drawn by the window into this control's rectangle.
    case CB_SCENE_PANEL: control = new CGUIControl(container); break;
    // After the range test only the two item panel keywords can arrive here, and both make the
    // same kind of panel.
    default: control = new CDummyItemPanel(container); break;
    }
    // The control joins the container only after a good read, so on failure nothing else refers to
    // it as a child and it can be deleted on the spot.
    if (control->ReadDefinition(loader) != 0) {
        delete control;
        return -1;
    }
    container->AddChild(control, true);
    return 1;
}

void CSpaceshipConstructionWnd::FindControls()
{
    m_inventoryPanel = FindChildOfClass<CSpaceshipInventoryPanel>("InventoryPanel", "CSpaceshipInventoryPanel");
    m_viewPort = m_inventoryPanel ? AsWnd(m_inventoryPanel->FindChild("ControlViewPort")) : nullptr;
    if (m_inventoryPanel)
        m_inventoryPanel->SetOwner(this);
    CGUIWnd* operate = Control("OperatePanel");
    m_components = operate ? AsList(AsWnd(operate->FindChild("ListboxComponents"))) : nullptr;
    // The store list is recognised later by this name alone: SourceKindOf and OnDroppedOnChild
    // compare against it. Without the renaming, drags from the list would have no source and drops
    // onto it would not count as the store.
    if (m_components && m_components->GetItemContainer())
        m_components->GetItemContainer()->SetName(STORE_LIST_NAME);
    m_info = AsList(Control("ListboxInfo"));
}

// ---- Game --------------------------------------------------------------------------------------

void CSpaceshipConstructionWnd::SetStratGame(CStratGameSeam* game)
{
    // A null game or one of another type comes out of the cast as null, and SetGame then detaches
    // the window from its model.
    SetGame(dynamic_cast<CStratGame*>(game));
}

void CSpaceshipConstructionWnd::SetGame(CStratGame* game)
{
    // The ship and rules pointers point into the game object and are not owned. They must be
    // replaced through this method, with null if need be, before that game goes away.
    m_game = game;
    m_ship = game ? &game->spaceShip : nullptr;
    m_rules = game ? &game->equipment : nullptr;
    if (m_rules)
        m_rules->spaceShip = m_ship;
    if (m_inventoryPanel)
        m_inventoryPanel->SetInventory(m_rules, m_ship ? m_ship->GetInventory() : nullptr);
}

bool CSpaceshipConstructionWnd::Show()
{
    // An item the player still held when the window was left goes back to the store.
    ReturnHeldItem();
    const bool shown = CSpaceshipScreen::Show();
    // The scene comes before Refresh, which ends by updating the ship model. The held item was
    // returned even earlier, so the rebuilt list already counts it.
    BuildShipScene();
    Refresh();
    ClearInfo();
    SetDefaultCursor();
    return shown;
}

void CSpaceshipConstructionWnd::OnUpdate()
{
    CSpaceshipScreen::OnUpdate();
    // Controls given up during a drag are let go here, outside the event that discarded them,
    // since the code dispatching that event may still be using them.
    m_discarded.clear();
    // Refresh empties the list, and a drop handler may be running on behalf of a control inside
    // it. That is why drops only set the flag and the rebuild waits for this point.
    if (m_refreshPending)
        Refresh();
    // The ship's camera follows its file's settings; the models stand still.
    if (m_root && m_scene && !IsHidden())
        m_scene->Update(0, 0.0f);
}

int CSpaceshipConstructionWnd::OnKeyDown(int key, int repeat, int flags)
{
    (void)repeat, (void)flags;
    // Returns 0 for a key used here and 1 for others. Load and assault ask for a live button
    // first, so the keyboard cannot start what the button has disabled; the key still counts as
    // used.
    switch (key) {
    case KEY_BACKSPACE:
    case KEY_INSERT:
        if (IsButtonLive("ButtonLoad"))
            OnLoad();
        return 0;
    case KEY_ENTER:
        if (IsButtonLive("ButtonMyrmecolAssault"))
            OnMyrmecolAssault();
        return 0;
    case KEY_ESCAPE: OnReturn(); return 0;
    case KEY_DELETE: OnUnload(); return 0;
    default: return 1;
    }
}

bool CSpaceshipConstructionWnd::IsButtonLive(const char* name) const
{
    const CGUIWnd* button = Control(name);
    return button && !button->IsHidden() && !button->IsDisabled();
}

// ---- Refreshing ---------------------------------------------------------------------------------

void CSpaceshipConstructionWnd::Refresh()
{
    m_refreshPending = false;
    // The selected control may sit in an entry that is about to be cleared, and Select would later
    // write to it through this pointer.
    m_selected = nullptr;
    if (m_components) {
        m_components->Clear();
        CStore* store = m_game ? &m_game->store : nullptr;
        const int countKind = store ? StoreCountKind(*store) : 1;
        for (size_t i = 0; store && i < store->items.size(); ++i) {
            const CStoreItem* item = store->items[i].get();
            if (!item || !IsModule(*item, countKind))
                continue;
            CGUIControl* entry = m_components->AddItem("Item", "Item", olk::CLocString(), true, false, -1);
            if (!entry)
                break;   // no template: the definition cannot list modules
            // The tag carries the store item's id, which is how a press or a drag finds its way
            // back to the stock.
            entry->SetTag(item->storeItemId);
            entry->SetCaption(item->GetName(), false);
            CGUIWnd* control = AsWnd(entry->FindChild("ControlItem"));
            CGUIWnd* dummy = AsWnd(entry->FindChild("DummyItem"));
            SetUpShipItemControl(control, item, item->storeItemId, true);
            // The dummy is a second picture of the module at the same place, left behind in the
            // entry while the control is dragged away. It stays hidden until UpdateListEntry shows
            // it, and keeps its own name so that it is found there and not taken for a
            // "ControlItem".
            if (dummy) {
                SetUpShipItemControl(dummy, item, item->storeItemId, false);
                dummy->SetName("DummyItem");
                if (control) {
                    control->SetPosX(dummy->GetPosX());
                    control->SetPosY(dummy->GetPosY());
                }
                dummy->Hide();
            }
            SetNumberLabel(AsWnd(entry->FindChild("LabelInfo")), item->GetCount(countKind), false);
        }
        m_components->UpdateScroll();
        m_components->UpdateLayout();
    }
    if (m_inventoryPanel)
        m_inventoryPanel->UpdateSlotAvailability();
    UpdateCapacities();
    if (m_ship)
        m_ship->RebuildModuleMap();
    UpdateShipModel();
}

void CSpaceshipConstructionWnd::UpdateCapacities()
{
    if (!m_ship || !m_game)
        return;
    // Both recounts come before any field is read, since the gauges and the button states below
    // are derived from the refreshed values.
    m_ship->RecountCapacities();
    m_game->RecomputeSpaceshipLoad();
    const SpaceShip& ship = *m_ship;
    SetGauge("LoadLevelStore", ship.storeActual, ship.storeCapacity);
    SetGauge("LoadLevelLiving", ship.livingActual, ship.livingCapacity);
    // Both loads must be above zero and within capacity, and at least one healthy person must be
    // shipped. With 40 of 100 in the store but 0 of 6 aboard, the assault stays disabled.
    const bool ready = ship.storeActual > 0 && ship.storeCapacity >= ship.storeActual && ship.livingActual > 0 &&
                       ship.livingCapacity >= ship.livingActual && m_game->barracks.CountShippedHealthy() > 0;
    if (CGUIWnd* assault = Control("ButtonMyrmecolAssault")) {
        assault->SetDisabled(!ready);
        olk::CLocString tip;
        if (!ready) {
            tip = "ID_TOOLTIP_NOT_READY";
            olk::CWString wide;
            // If no translation is found, the tooltip falls back to text made from the key, so it
            // is not left blank.
            if (IStratServices::Get().Translate("MyrmecolWnd", "ID_TOOLTIP_NOT_READY", wide))
                tip.SetText(wide);
            else
                tip.SetTextFromKey();
        }
        assault->SetTooltip(tip);
    }
    // Loading needs both capacities, or something already aboard. The second part keeps the button
    // usable after modules were removed: with capacities of 0 and 5 units still in the store, the
    // player can go and take them off.
    const bool loadable = (ship.storeCapacity > 0 && ship.livingCapacity > 0) || ship.storeActual > 0 ||
                          ship.livingActual > 0;
    if (CGUIWnd* load = Control("ButtonLoad"))
        load->SetDisabled(!loadable);
}

// No capacity and overload both count as full: 0 of 0 and 50 of 40 give 100, while 30 of 40 gives
// 75. A negative load counts as 0.
int CSpaceshipConstructionWnd::GaugePercent(int actual, int capacity)
{
    if (capacity < 1 || capacity < actual)
        return 100;
    // The product is formed in 64 bits because a load of 30,000,000 times 100 no longer fits an
    // int. The division rounds down, so 1 of 3 gives 33.
    return int(int64_t(actual < 0 ? 0 : actual) * 100 / capacity);
}

void CSpaceshipConstructionWnd::SetGauge(const char* name, int actual, int capacity)
{
    CGUIWnd* gauge = Control(name);
    if (!gauge)
        return;
    if (auto* bar = gauge->FindChildOfClass<CGUIProgressBar>("Progress", "CGUIProgressBar"))
        bar->SetPercent(GaugePercent(actual, capacity));
    // The labels show the raw numbers, so an overload that the bar can only draw as full is still
    // readable.
    SetNumberLabel(AsWnd(gauge->FindChild("LabelActual")), actual, false);
    SetNumberLabel(AsWnd(gauge->FindChild("LabelLimit")), capacity, false);
}

void CSpaceshipConstructionWnd::ClearInfo()
{
    if (m_inventoryPanel)
        m_inventoryPanel->Refresh();
    if (m_info) {
        m_info->Clear();
        m_info->SetCaption(olk::CLocString(), false);
    }
}

void CSpaceshipConstructionWnd::ShowItemInfo(const CItem* item)
{
    if (!m_info)
        return;
    m_info->Clear();
    // A null item empties the list and its caption, so details of an earlier item do not linger.
    if (!item) {
        m_info->SetCaption(olk::CLocString(), false);
        return;
    }
    m_info->SetCaption(item->GetName(), false);
    const olk::CLocString* description = item->GetRecordShortDescription();
    if (CGUIControl* entry = m_info->AddItem("text", "text", description ? *description : olk::CLocString(), true,
                                             false, -1)) {
        entry->SetCaption(description ? *description : olk::CLocString(), false);
        // The entry is as tall as its text.
        entry->SetHeight(std::max(entry->GetHeight(), entry->GetTextHeight()));
    }
    // Layout follows the height change above, otherwise the entry would be placed with its old
    // height.
    m_info->UpdateLayout();
    m_info->ResetScroll();
}

// ---- Buttons ------------------------------------------------------------------------------------

void CSpaceshipConstructionWnd::PostCommandAndHide(int code)
{
    // A drag in progress ends here: its control goes, its item back to the store.
    if (CGUIWnd* dragged = AsWnd(GetDraggedObject()))
        DiscardControl(dragged);
    ReturnHeldItem();
    Hide();
    // The command goes out last, when the held item is back in the store and the window is hidden,
    // so its receiver meets settled stock.
    if (GUIScreen* desktop = GetDesktop())
        desktop->PostCommand(code, this);
}

void CSpaceshipConstructionWnd::OnLoad(CGUIHierarchyObject*)
{
    PostCommandAndHide(CMD_LOAD);
}

void CSpaceshipConstructionWnd::OnUnload(CGUIHierarchyObject*)
{
    if (m_game)
        m_game->SetAllShipped(false);
    // Refreshes the gauges and both buttons only; the module list is not rebuilt.
    UpdateCapacities();
}

void CSpaceshipConstructionWnd::OnReturn(CGUIHierarchyObject*)
{
    PostCommandAndHide(CMD_RETURN);
}

void CSpaceshipConstructionWnd::OnMyrmecolAssault(CGUIHierarchyObject*)
{
    PostCommandAndHide(CMD_ASSAULT);
}

// ---- Dragging ----------------------------------------------------------------------------------

int CSpaceshipConstructionWnd::SourceKindOf(CGUIWnd* control)
{
    // The source is judged by where the control sits in the tree, not by its tag: 0 for the store
    // list, 1 for the ammo list, the slot kind for a ship square, and SLOT_UNDEFINED elsewhere.
    CGUIWnd* list = ListOfControl(control);
    CGUIHierarchyObject* entry = control ? control->GetParent() : nullptr;
    CGUIHierarchyObject* panel = entry ? entry->GetParent() : nullptr;
    if (IsNamed(panel, STORE_LIST_NAME))
        return 0;
    if (IsNamed(list, "ListboxAmmo"))
        return 1;
    // In a ship square: the square's container names the slot kind.
    if (entry && CSpaceshipInventoryPanel::IsSquareName(entry->GetNameText()) && panel)
        return FindSlotKind(panel->GetNameText());
    return SLOT_UNDEFINED;
}

void CSpaceshipConstructionWnd::OnDragStarted(CGUIHierarchyObject* sender)
{
    CGUIWnd* control = AsWnd(sender);
    if (!IsNamed(control, "ControlItem") || !m_rules)
        return;
    const int source = SourceKindOf(control);
    if (source == SLOT_UNDEFINED)
        return;
    CEquipmentManager& rules = *m_rules;
    // Whatever an earlier drag left in the bag goes home first: the bag holds one item.
    ReturnHeldItem();
    const int id = rules.TakeSelectedToMouseBag(control->GetTag(), source, nullptr);
    // Success is judged by the bag's content, not by the returned id.
    if (!rules.GetMouseItem()) {
        // Nothing could be picked up (the store ran out): the control is not dragged.
        control->SetDragEnabled(false);
        return;
    }
    if (source == 0) {
        SetItemIcon(control, rules.GetMouseItem());
        // The tag still names the store item here, which the count lookup needs. It must run
        // before the tag is replaced at the end.
        UpdateListEntry(AsWnd(control->GetParent()), control->GetTag());
    }
    Select(control);
    // From now on the tag is the id of the item in the bag.
    control->SetTag(id);
}

void CSpaceshipConstructionWnd::SetItemIcon(CGUIWnd* control, const CItem* item)
{
    const olk::CAString picture = CDummyItemPanel::ShapePicture(item, 0);
    // An item without a picture leaves the control's present model in place.
    if (control && !picture.IsEqual(""))
        control->SetModel(picture.c_str());
}

void CSpaceshipConstructionWnd::UpdateListEntry(CGUIWnd* entry, int storeId)
{
    if (!entry || !m_game)
        return;
    int index = 0;
    const CStoreItem* item = m_game->store.FindById(storeId, index);
    // An item no longer in the store counts as 0. With 2 left the label reads 2 and the dummy
    // fills the gap behind the dragged control; with 0 the dummy is hidden and the square stays
    // empty.
    const int count = item ? item->GetCount(StoreCountKind(m_game->store)) : 0;
    SetNumberLabel(AsWnd(entry->FindChild("LabelInfo")), count, false);
    ShowIf(AsWnd(entry->FindChild("DummyItem")), count > 0);
}

void CSpaceshipConstructionWnd::OnDroppedOnChild(CGUIHierarchyObject* targetObject)
{
    CGUIWnd* dragged = AsWnd(GetDraggedObject());
    CGUIWnd* target = AsWnd(targetObject);
    if (!dragged || target == dragged || !IsNamed(dragged, "ControlItem"))
        return;
    // The panel handles drops onto its cells; what reaches the window is no cell of the ship.
    bool ontoStore = false;
    // The drop may land on a label or picture deep inside an entry, so each ancestor up to this
    // window is tried.
    for (const CGUIHierarchyObject* at = target; at && at != this && !ontoStore; at = at->GetParent())
        ontoStore = IsNamed(at, STORE_LIST_NAME);
    const CGUIHierarchyObject* origin = GetDragOrigin();
    const bool fromShip = origin && CSpaceshipInventoryPanel::IsSquareName(origin->GetNameText());
    if (fromShip && !ontoStore && m_inventoryPanel) {
        // Back into the square it came from.
        m_inventoryPanel->DropIntoSquare(AsWnd(const_cast<CGUIHierarchyObject*>(origin)), dragged, false);
        m_refreshPending = true;
        return;
    }
    // Reached by an item that did not start in a ship square, wherever it was dropped, and by a
    // ship module let go over the store list. Either way it ends in the store.
    DiscardControl(dragged);
    ReturnHeldItem();
    m_refreshPending = true;
}

bool CSpaceshipConstructionWnd::OnDrop(CGUICmdTarget* draggedTarget)
{
    CGUIWnd* dragged = AsWnd(draggedTarget);
    // A control that is no longer the one being dragged is left alone, so a drag that has already
    // ended is not settled twice.
    if (IsNamed(dragged, "ControlItem") && GetDraggedObject() == dragged) {
        const CGUIHierarchyObject* origin = GetDragOrigin();
        if (origin && CSpaceshipInventoryPanel::IsSquareName(origin->GetNameText()) && m_inventoryPanel) {
            m_inventoryPanel->DropIntoSquare(AsWnd(const_cast<CGUIHierarchyObject*>(origin)), dragged, false);
            m_refreshPending = true;
            return true;
        }
        DiscardControl(dragged);
        ReturnHeldItem();
        m_refreshPending = true;
    }
    return true;
}

// Deals with the control only; the item stays in the mouse bag, so callers follow up with
// ReturnHeldItem.
void CSpaceshipConstructionWnd::DiscardControl(CGUIWnd* control)
{
    if (!control)
        return;
    // Forgotten before the control goes, or the next Select would reset the highlight of a control
    // that no longer exists.
    if (m_selected == control)
        m_selected = nullptr;
    if (m_inventoryPanel)
        m_inventoryPanel->TakeOutOfDrag(control);
    else if (GetDraggedObject() == control)
        CancelDrag(false);
    m_discarded.emplace_back(control);
}

void CSpaceshipConstructionWnd::ReturnHeldItem()
{
    if (m_rules)
        m_rules->ReturnMouseItem();
}

// Copies the control from the list's "Item" template, so it looks like those in the list. Gives
// null if the list, the template or its "ControlItem" is absent; the clone is not kept here and
// belongs to the caller.
CGUIWnd* CSpaceshipConstructionWnd::CreateItemControl()
{
    CGUIScrollPanel* panel = m_components ? m_components->GetItemContainer() : nullptr;
    CGUIControl* templ = panel ? panel->FindTemplate("Item") : nullptr;
    CGUIControl* source = templ ? CGUIControl::AsControl(templ->FindChild("ControlItem")) : nullptr;
    return source ? source->Clone() : nullptr;
}

void CSpaceshipConstructionWnd::OnItemPressed(CGUIHierarchyObject* sender)
{
    CGUIWnd* control = AsWnd(sender);
    if (!IsNamed(control, "ControlItem"))
        return;
    const CItem* item = nullptr;
    const int source = SourceKindOf(control);
    // The tag means different things by place: in a ship slot it is an inventory entry id, looked
    // up together with the slot, and elsewhere it is a store id.
    if (source >= SpaceShip::SLOT_ENGINE0 && source <= SpaceShip::SLOT_CELLS1) {
        CInventory* inventory = m_ship ? m_ship->GetInventory() : nullptr;
        const InventoryItem* entry = inventory ? inventory->EntryById(control->GetTag(), source) : nullptr;
        item = entry ? entry->item.get() : nullptr;
    } else if (m_game) {
        int index = 0;
        item = m_game->store.FindById(control->GetTag(), index);
    }
    // An item that was not found arrives as null and clears the info, while the pressed control is
    // still highlighted.
    ShowItemInfo(item);
    Select(control);
}

// Keeps at most one control highlighted through m_selected; null only removes the highlight. The
// pointer is not owned, so code that destroys a control must clear it first, as Refresh and
// DiscardControl do.
void CSpaceshipConstructionWnd::Select(CGUIWnd* control)
{
    if (m_selected && m_selected != control)
        m_selected->SetSelectedState(false);
    m_selected = control;
    if (control)
        control->SetSelectedState(true);
}
