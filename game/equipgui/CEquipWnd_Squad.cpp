// The equipment window's soldiers and items: the lists of soldiers and the squad places with their
// faces, the active soldier and the views that follow him, faces dragged between the places and the
// list, item selection, items dragged out of the store or a soldier's slots, quick equip on a double
// click, and the panels linked to the game's equipment state.
#include "game/equipgui/CEquipWnd.h"

#include "game/equipgui/CDummyItemPanel.h"
#include "game/equipgui/CEquipPanel.h"
#include "game/equipgui/CInventoryPanel.h"
#include "game/equipgui/CSoldierPanel.h"
#include "game/equipgui/CSquadPanel.h"
#include "game/equipgui/CUnitAttrsPanel.h"
#include "game/equipgui/CUnitCareerPanel.h"
#include "game/equipgui/CUnitTrainingPanel.h"
#include "game/equipgui/CXichtPanel.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/SEquipTransaction.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/core/StratServices.h"
#include "game/strat/economy/CEquipmentManager.h"
#include "game/strat/economy/CStore.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/people/CUnitTrainings.h"
#include "game/shell/screens/CLoadItemsDialogWnd.h"
#include "libvorrel/gui/controls/CGUIRadioButton.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/objects/GUITimerTable.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool IsNamed(const CGUIHierarchyObject* object, const char* name)
{
    return object && std::strcmp(object->GetNameText(), name) == 0;
}

// The squad place a control names ("UnitSlot" and one digit); -1 for any other name and for a
// digit beyond the places.
int SquadPlaceOf(const CGUIHierarchyObject* object)
{
    const char* name = object ? object->GetNameText() : nullptr;
    if (!name || std::strlen(name) != 9 || std::strncmp(name, "UnitSlot", 8) != 0)
        return -1;
    const int place = name[8] - '0';
    return place >= 0 && place < CEquipWnd::SQUAD_PLACES ? place : -1;
}

// The message dialog of the game (kind 4, a confirm button) with the keys of the message dialogs.
void ShowNotice(CGUIWnd& window, const char* caption, const char* body)
{
    olk::CLocString captionText(caption);
    olk::CLocString bodyText(body);
    itemsvc::Translate(captionText, "ScrollDialogWnd");
    itemsvc::Translate(bodyText, "ScrollDialogWnd");
    (void)window;
    IStratServices::Get().ShowMessageDialog(0x20400, 4, captionText.GetText().GetBuffer(),
                                            bodyText.GetText().GetBuffer());
}

} // namespace

CGUIWnd* CEquipWnd::Make(GUIScreen* desktop)
{
    return new CEquipWnd(desktop);
}

int CEquipWnd::ReadDefinition(Loader& loader)
{
    const int result = CTeamScreen::ReadDefinition(loader);
    if (result == 0)
        BindControls();
    return result;
}

CBarracks* CEquipWnd::Barracks() const
{
    return stratGame ? &stratGame->barracks : equipment ? equipment->barracks : nullptr;
}

CGUIListBox* CEquipWnd::AvailableList() const
{
    return dynamic_cast<CGUIListBox*>(FindChild("ListboxAvailable"));
}

CSoldierPanel* CEquipWnd::SquadPlace(int place) const
{
    char name[16];
    std::snprintf(name, sizeof name, "%s%d", "UnitSlot", place);
    return dynamic_cast<CSoldierPanel*>(FindChild(name));
}

// ---- the game ------------------------------------------------------------------------------------

void CEquipWnd::SetStratGame(CStratGameSeam* game)
{
    Attach(dynamic_cast<CStratGame*>(game));
}

void CEquipWnd::Attach(CStratGame* game)
{
    stratGame = game;
    SetEquipment(game ? &game->equipment : nullptr);
}

void CEquipWnd::LinkPanels()
{
    if (inventoryPanel)
        inventoryPanel->SetLinks(equipment, this);
    if (quickInfoPanel)
        quickInfoPanel->SetLinks(equipment, inventoryPanel, trainSheet);
    if (trainSheet) {
        trainSheet->SetRules(equipment);
        trainSheet->SetHost(this);
    }
    if (careerSheet)
        careerSheet->SetLinks(equipment, this);
}

void CEquipWnd::Refresh()
{
    CBarracks* barracks = Barracks();
    if (!barracks || !equipment)
        return;
    if (CTokenSquad* token = barracks->GetCurrentTokenSquad())
        barracks->ApplyTokenSquad(*token);
    if (CGUIListBox* store = StoreList())
        store->Clear();
    HideLoadButtons();
    ShowTokenSquad(barracks->currentTokenSquadId);
    ClearSelections(true, true);
    barracks->viewFilter = countKind;
    ApplyCategoryFilter(false);
    FillAvailableList();
    FillSquadSlots();
    if (barracks->GetActiveUnit())
        SelectUnit(barracks->activeUnitId, true, true);
    else
        SelectFirstUnit(true, true);
    UpdateManButtons();
    UpdateItemButtons();
    ShowButton("PanelLoad", countKind == COUNT_BOTH);
    RefreshStore();
    if (countKind == COUNT_BOTH)
        ShowCargoLoad();
    UpdateSquadCounts();
}

void CEquipWnd::UpdateSquadCounts()
{
    CBarracks* barracks = Barracks();
    if (!barracks)
        return;
    CSquad& squad = barracks->GetActiveSquad();
    int members = 0;
    for (int place = 0; place < squad.GetSlotCount(); ++place)
        if (squad.GetUnit(place))
            ++members;
    SetSquadCounts(members, squad.GetSlotCount());
}

void CEquipWnd::ReleaseViews()
{
    for (int place = 0; place < SQUAD_PLACES; ++place)
        if (auto* face = dynamic_cast<CXichtPanel*>(CSoldierPanel::GetFaceControl(SquadPlace(place))))
            face->ReleaseView();
    if (CGUIListBox* list = AvailableList())
        for (int i = 0; i < list->GetItemCount(); ++i)
            if (auto* face = dynamic_cast<CXichtPanel*>(list->GetItem(i)->FindChild("ControlFace")))
                face->ReleaseView();
}

void CEquipWnd::PrepareForMission()
{
    FinishDroneComposition(false);
    CancelItemComposition(false);
    if (inventoryPanel)
        inventoryPanel->ReleaseScene();
}

void CEquipWnd::ApplyPanelsAfterLoad()
{
    if (inventoryPanel)
        inventoryPanel->RestoreScene();
}

// ---- soldiers ------------------------------------------------------------------------------------

void CEquipWnd::FillAvailableList()
{
    CGUIListBox* list = AvailableList();
    CBarracks* barracks = Barracks();
    if (!list || !barracks)
        return;
    for (int i = 0; i < list->GetItemCount(); ++i)
        if (auto* face = dynamic_cast<CXichtPanel*>(list->GetItem(i)->FindChild("ControlFace")))
            face->ReleaseView();
    list->Clear();
    for (int n = 0; n < barracks->GetCrewCount(); ++n) {
        CStratUnit* soldier = barracks->GetCrewMember(n);
        if (!soldier)
            continue;
        CGUIControl* entry = AddAvailableEntry(list, soldier);
        if (!entry)
            break;   // the definition has no entry template
        if (soldier->id == barracks->activeUnitId) {
            list->SelectItemObject(entry, false);
            list->EnsureVisible(entry);
        }
    }
    list->UpdateLayout();
}

CGUIControl* CEquipWnd::AddAvailableEntry(CGUIListBox* list, CStratUnit* soldier)
{
    CGUIControl* entry = list && soldier ? list->AddNamedItem("UnitSlotAvailable", "UnitSlotAvailable", false) : nullptr;
    if (!entry)
        return nullptr;
    entry->SetTag(soldier->id);
    if (auto* face = dynamic_cast<CXichtPanel*>(entry->FindChild("ControlFace"))) {
        face->Setup(countKind == COUNT_BOTH, soldier, false);
        // The soldiers outside the squad are drawn in grey.
        const float grey[3] = {0.5f, 0.5f, 0.5f};
        face->SetModelColor(grey, false, true);
    }
    return entry;
}

void CEquipWnd::FillSquadSlots()
{
    CBarracks* barracks = Barracks();
    if (!barracks)
        return;
    CSquad& squad = barracks->GetActiveSquad();
    for (int place = 0; place < SQUAD_PLACES; ++place) {
        CSoldierPanel* slot = SquadPlace(place);
        if (!slot)
            continue;
        if (place >= squad.GetSlotCount()) {
            slot->Hide();
            continue;
        }
        slot->Show();
        auto* face = dynamic_cast<CXichtPanel*>(CSoldierPanel::GetFaceControl(slot));
        if (!face)
            continue;
        if (CStratUnit* soldier = squad.GetUnit(place)) {
            face->Setup(false, soldier, false);
            face->Show();
        } else {
            face->ReleaseView();
            face->Hide();
        }
        // The place and its face take the colour of the squad position.
        float rgb[3];
        if (CSquadPanel::GetSlotColour(place, rgb)) {
            slot->SetModelColor(rgb, false, true);
            face->SetModelColor(rgb, false, true);
        }
    }
    UpdateSquadCounts();
}

CXichtPanel* CEquipWnd::FindFaceControl(const CStratUnit* unit)
{
    if (!unit)
        return nullptr;
    for (int place = 0; place < SQUAD_PLACES; ++place)
        if (auto* face = dynamic_cast<CXichtPanel*>(CSoldierPanel::GetFaceControl(SquadPlace(place))))
            if (face->GetUnit() == unit)
                return face;
    if (CGUIListBox* list = AvailableList())
        for (int i = 0; i < list->GetItemCount(); ++i)
            if (auto* face = dynamic_cast<CXichtPanel*>(list->GetItem(i)->FindChild("ControlFace")))
                if (face->GetUnit() == unit)
                    return face;
    return nullptr;
}

void CEquipWnd::RemoveFaceOfUnit(const CStratUnit* unit)
{
    while (CXichtPanel* face = FindFaceControl(unit)) {
        face->ReleaseView();
        face->Hide();
    }
    facesDirty = true;
}

void CEquipWnd::ScrollAvailableListToTop()
{
    if (CGUIListBox* list = AvailableList())
        list->ResetScroll();
}

void CEquipWnd::SelectUnit(int id, bool force, bool highlight)
{
    CBarracks* barracks = Barracks();
    if (!barracks || !equipment)
        return;
    if (id == barracks->activeUnitId && !force)
        return;
    CStratUnit* next = barracks->GetUnit(id);
    const bool wasActive = id == barracks->activeUnitId;
    // A running composition ends first: another soldier's drone body is finished; an item of a
    // soldier's slot, or any item when a drone comes, goes back as it was.
    if (IsDroneComposing() && equipment->compositionOwner != next)
        FinishDroneComposition(true);
    if (IsComposing() && !IsDroneComposing() &&
        (equipment->modifier->sourceLocation != 0 || (next && next->IsDrone())))
        CancelItemComposition(true);
    if (CXichtPanel* previous = FindFaceControl(barracks->GetActiveUnit()))
        previous->SetSelectedState(false);
    barracks->activeUnitId = id;
    CStratUnit* soldier = barracks->GetActiveUnit();
    equipment->currentSoldier = soldier;
    if (soldier && soldier->IsDrone() && !(wasActive && IsDroneComposing()))
        StartDroneComposition();
    if (highlight)
        if (CXichtPanel* face = FindFaceControl(soldier))
            face->SetSelectedState(true);
    RefreshUnitViews();
    ClearSelections(true, true);
    ClearItemDetails();
    filterSlotControl = nullptr;
    RefreshStore();
    UpdateManButtons();
}

void CEquipWnd::SelectFirstUnit(bool force, bool highlight)
{
    CBarracks* barracks = Barracks();
    if (!barracks)
        return;
    CSquad& squad = barracks->GetActiveSquad();
    for (int place = 0; place < squad.GetSlotCount(); ++place)
        if (CStratUnit* soldier = squad.GetUnit(place)) {
            SelectUnit(soldier->id, force, highlight);
            return;
        }
    for (int n = 0; n < barracks->GetCrewCount(); ++n)
        if (CStratUnit* soldier = barracks->GetCrewMember(n)) {
            SelectUnit(soldier->id, force, highlight);
            return;
        }
    SelectUnit(-1, force, highlight);
}

void CEquipWnd::RefreshUnitViews()
{
    CBarracks* barracks = Barracks();
    CStratUnit* soldier = barracks ? barracks->GetActiveUnit() : nullptr;
    for (CGUIWnd* view : {static_cast<CGUIWnd*>(quickInfoPanel), FindButton("PanelTabs"),
                          static_cast<CGUIWnd*>(inventoryPanel)}) {
        if (!view)
            continue;
        if (soldier)
            view->Show();
        else
            view->Hide();
    }
    if (!soldier)
        return;
    if (quickInfoPanel)
        quickInfoPanel->Refresh(soldier);
    if (trainSheet)
        trainSheet->Refresh(soldier);
    if (careerSheet)
        careerSheet->Refresh(soldier);
    if (inventoryPanel) {
        inventoryPanel->RefreshAndNotify();
        inventoryPanel->UpdateCamera();
        inventoryPanel->ShowLoad(soldier);
    }
}

bool CEquipWnd::CanEquipUnit(CStratUnit* soldier)
{
    if (!soldier)
        return false;
    const bool fit = soldier->IsHealthy() || IsMyrmecolPhase();
    if (!fit) {
        ShowNotice(*this, "ID_CAPTION_TEXT_NOT_HEALTHY", "ID_BODY_TEXT_NOT_HEALHY");
        return false;
    }
    const CCharacter* character = soldier->GetCharacter();
    if (character && character->trainings.IsTraining()) {
        ShowNotice(*this, "ID_CAPTION_TEXT_IN_TRAINING", "ID_BODY_TEXT_IN_TRAINING");
        return false;
    }
    return true;
}

void CEquipWnd::DropOn(CGUIWnd* target, bool checkUnit)
{
    CGUIWnd* dragged = AsWnd(GetDraggedObject());
    if (!dragged || target == dragged)
        return;
    if (IsNamed(dragged, "ControlItem")) {
        // A drone's body let go over a squad place or the soldiers' list becomes a drone there;
        // any other item (or a body that makes none) goes back to the store.
        if (!DropItemAsDrone(dragged, target))
            OnDropOnWindow(dynamic_cast<CGUIControl*>(dragged));
        return;
    }
    if (!IsNamed(dragged, "ControlFace"))
        return;
    CBarracks* barracks = Barracks();
    CStratUnit* soldier = barracks ? barracks->GetUnit(dragged->GetTag()) : nullptr;
    int place = SquadPlaceOf(target);
    if (place < 0 && target)
        place = SquadPlaceOf(target->GetParent());
    if (place >= 0) {
        if (checkUnit && !CanEquipUnit(soldier)) {
            // Refused: the drop is redone where the face came from, so it returns there.
            DropOn(AsWnd(GetDragOrigin()), false);
            return;
        }
        DropUnitOnSquadSlot(soldier, place);
        return;
    }
    const bool onList = IsNamed(target, "ListboxAvailable") || IsNamed(target, "UnitSlotAvailable") ||
                        (target && IsNamed(target->GetParent(), "ListboxAvailable"));
    if (onList) {
        DropUnitOnAvailable(soldier, target);
        return;
    }
    // Anywhere else the face goes back where it came from.
    CancelDrag(true);
}

bool CEquipWnd::DropItemAsDrone(CGUIWnd* control, CGUIWnd* target)
{
    CBarracks* barracks = Barracks();
    CInventory* mouse = equipment ? equipment->GetMouse() : nullptr;
    if (!barracks || !mouse)
        return false;
    int place = SquadPlaceOf(target);
    if (place < 0 && target)
        place = SquadPlaceOf(target->GetParent());
    const bool onList = IsNamed(target, "ListboxAvailable") || IsNamed(target, "UnitSlotAvailable") ||
                        (target && IsNamed(target->GetParent(), "ListboxAvailable"));
    if (place < 0 && !onList)
        return false;
    CItem* body = equipment->GetMouseItem();
    if (!body || !body->IsDroneBody())
        return false;
    if (!body->HasDroneChassis()) {
        ShowNotice(*this, "ID_CAPTION_TEXT_DRON_CHASSIS_REQUIRED", "ID_BODY_TEXT_DRON_CHASSIS_REQUIRED");
        return false;
    }
    std::unique_ptr<CItem> taken = mouse->TakeFirstItem(SLOT_MOUSE_BAG);
    const int made = barracks->AddDrone(taken);
    CStratUnit* drone = made >= 0 ? barracks->GetUnit(made) : nullptr;
    if (!drone) {
        // A chassis of no kind the barracks knows: nothing is made and the body is carried on.
        if (taken) {
            int kind = SLOT_MOUSE_BAG;
            mouse->PlaceItem(taken, kind);
        }
        return false;
    }
    CancelDrag(false);
    DeferDelete(control);
    dragging = false;
    barracks->RemoveFromCrew(drone->id);
    bool placed = false;
    if (place >= 0) {
        // The soldier of that place goes to the list and the drone takes his place.
        if (CStratUnit* occupant = barracks->GetActiveSquad().GetUnit(place)) {
            barracks->RemoveUnitFromSquad(occupant->id, false);
            barracks->AddUnitToSquad(occupant->id, -1, false, false);
        }
        placed = barracks->AddUnitToSquad(drone->id, place, true, false);
    }
    if (!placed)
        barracks->AddUnitToSquad(drone->id, -1, false, false);
    ClearSelections(true, true);
    ClearItemDetails();
    if (equipment->head)
        equipment->head->RefreshTokenInventory(*drone, -1);
    FillStoreList();
    barracks->activeUnitId = drone->id;
    facesDirty = true;
    return true;
}

void CEquipWnd::DropUnitOnSquadSlot(CStratUnit* soldier, int place)
{
    // The face goes back where it came from; the lists show the new squad at the next frame.
    CancelDrag(true);
    facesDirty = true;
    CBarracks* barracks = Barracks();
    if (!soldier || !barracks || barracks->GetActiveSquad().GetUnit(place) == soldier)
        return;
    CStratUnit* occupant = barracks->GetActiveSquad().GetUnit(place);
    const int from = barracks->GetActiveSquad().FindSlotById(soldier->id);
    barracks->RemoveUnitFromSquad(soldier->id, false);
    barracks->RemoveFromCrew(soldier->id);
    if (occupant) {
        barracks->RemoveUnitFromSquad(occupant->id, false);
        // The two swap: the occupant takes the dropped soldier's place, or the list.
        if (from < 0 || !barracks->AddUnitToSquad(occupant->id, from, true, false))
            barracks->AddUnitToSquad(occupant->id, -1, false, false);
    }
    if (countKind == COUNT_BOTH)
        soldier->isShipped = false;
    if (!barracks->AddUnitToSquad(soldier->id, place, true, false)) {
        barracks->AddUnitToSquad(soldier->id, -1, false, false);
        if (occupant) {
            barracks->RemoveUnitFromSquad(occupant->id, false);
            barracks->RemoveFromCrew(occupant->id);
            barracks->AddUnitToSquad(occupant->id, place, true, false);
        }
    }
    barracks->activeUnitId = soldier->id;
}

void CEquipWnd::DropUnitOnAvailable(CStratUnit* soldier, CGUIWnd* target)
{
    CancelDrag(true);
    facesDirty = true;
    CBarracks* barracks = Barracks();
    if (!soldier || !barracks)
        return;
    if (skipNextUnitDrop) {
        skipNextUnitDrop = false;
        return;
    }
    if (barracks->IsInSquad(soldier->id))
        barracks->MoveToCrew(soldier->id);
    // Dropped on another soldier's entry he takes that soldier's place in the order; elsewhere on
    // the list he goes last; on his own entry he stays.
    const CGUIWnd* entry = IsNamed(target, "UnitSlotAvailable") ? target : nullptr;
    if (!entry || entry->GetTag() != soldier->id) {
        barracks->RemoveFromCrew(soldier->id);
        barracks->AddUnitToSquad(soldier->id, entry ? barracks->FindInCrew(entry->GetTag()) : -1, false, false);
    }
    barracks->activeUnitId = soldier->id;
}

// ---- events --------------------------------------------------------------------------------------

int CEquipWnd::GetControlSlotKind(const CGUIWnd* control)
{
    return CDummyItemPanel::GetListKind(control);
}

void CEquipWnd::OnDragStart(CGUIHierarchyObject* sender)
{
    CGUIWnd* control = AsWnd(sender);
    if (!control || !equipment)
        return;
    if (IsNamed(control, "ControlFace")) {
        if (CBarracks* barracks = Barracks())
            if (CStratUnit* soldier = barracks->GetUnit(control->GetTag()))
                SelectUnit(soldier->id, false, false);
        return;
    }
    if (!IsNamed(control, "ControlItem"))
        return;
    const int kind = GetControlSlotKind(control);
    const int storeId = control->GetTag();
    CItem* taken = nullptr;
    const int id = equipment->TakeSelectedToMouseBag(storeId, kind, &taken);
    if (!taken) {
        CancelDrag(true);
        return;
    }
    control->SetTag(id);
    SelectItem(taken, SLOT_MOUSE_BAG, id, true);
    control->SetSelectedState(true);
    dragging = true;
    // A click picks the item up too: should a second click follow at once, the two make a double
    // click (TakeSecondClick).
    int mouseX = 0, mouseY = 0;
    GetMousePosition(mouseX, mouseY);
    clickPickUp = ClickPickUp{control, kind, storeId, ::GetGUITime(), mouseX, mouseY};
    // A store entry shows what is left of it; a soldier's grid is rebuilt without the item.
    if (kind == 0 || kind == 1) {
        // The entry counts what is left of it.
        int index = 0;
        CStoreItem* entry = equipment->store ? equipment->store->FindById(storeId, index) : nullptr;
        CGUIWnd* holder = AsWnd(control->GetParent());
        if (entry && holder && holder->GetTag() == storeId && std::strncmp(holder->GetNameText(), "ListboxPanel", 12) == 0)
            UpdateItemLabels(holder, entry);
        if (CGUIListBox* list = StoreList())
            list->UpdateLayout();
    } else if (inventoryPanel) {
        inventoryPanel->MarkDirty();
    }
}

int CEquipWnd::HandleInput(int type, int x, int y, int flags)
{
    if (type == GUIWndManager::EV_DROP && TakeSecondClick())
        return 0;
    return CTeamScreen::HandleInput(type, x, y, flags);
}

bool CEquipWnd::TakeSecondClick()
{
    const ClickPickUp pick = clickPickUp;
    clickPickUp = ClickPickUp{};
    CGUIWnd* dragged = AsWnd(GetDraggedObject());
    if (!equipment || !pick.control || dragged != pick.control || CEquipmentManager::IsImplantSlot(pick.kind))
        return false;
    // An item carried with the button held is dropped, however quickly. (The drop comes after the
    // carried control has stopped moving, so the frame after the pick-up tells the two apart.)
    if (pick.seen && !pick.byClick)
        return false;
    int mouseX = 0, mouseY = 0;
    GetMousePosition(mouseX, mouseY);
    if (::GetGUITime() - pick.time > unsigned(std::max(dragged->GetDoubleClickTime(), 0)) ||
        std::abs(mouseX - pick.x) > DOUBLE_CLICK_SLACK || std::abs(mouseY - pick.y) > DOUBLE_CLICK_SLACK)
        return false;
    // The first click's pick-up is undone: the item goes back to the store, and the double click's
    // quick equip runs from there at the next frame (from a soldier's slot, that return is the
    // quick equip itself).
    CInventory* mouse = equipment->GetMouse();
    std::unique_ptr<CItem> item = mouse ? mouse->TakeFirstItem(SLOT_MOUSE_BAG) : nullptr;
    if (!item)
        return false;
    const bool isAmmo = item->IsAmmo();
    const int storeId = equipment->ReturnToStore(item);
    if (storeId < 0) {
        if (item) {
            int kind = SLOT_MOUSE_BAG;
            mouse->PlaceItem(item, kind);
        }
        return false;
    }
    CancelDrag(false);
    DeferDelete(dragged);
    dragging = false;
    const int storeKind = isAmmo ? 1 : 0;
    if (pick.kind == 0 || pick.kind == 1) {
        queuedQuickEquips.emplace_back(storeKind, storeId);
    } else if (CStratUnit* soldier = equipment->GetActiveUnit(); soldier && equipment->head) {
        equipment->head->RefreshTokenInventory(*soldier, -1);
    }
    SelectItem(equipment->GetItemAt(storeKind, storeId), storeKind, storeId, false);
    RefreshUnitViews();
    RefreshStore();
    return true;
}

void CEquipWnd::OnDrop(CGUIHierarchyObject* targetObject)
{
    DropOn(AsWnd(targetObject), true);
}

void CEquipWnd::OnDropOnWindow(CGUIControl* dragged)
{
    if (!dragged || !equipment)
        return;
    if (IsNamed(dragged, "ControlFace")) {
        // Let go over the window: the face is dropped where it came from.
        DropOn(AsWnd(GetDragOrigin()), false);
        return;
    }
    // An item let go anywhere but a square goes back to the store. Its selection follows it to its
    // store entry and stays shown, so that an item picked up and put back by two clicks is the
    // selected one (for the composition buttons, say).
    CancelDrag(false);
    DeferDelete(dragged);
    std::unique_ptr<CItem> item = equipment->GetMouse() ? equipment->GetMouse()->TakeFirstItem(SLOT_MOUSE_BAG) : nullptr;
    if (item && equipment->ReturnToStore(item) < 0 && item) {
        int kind = SLOT_MOUSE_BAG;   // no store: it stays carried
        equipment->GetMouse()->PlaceItem(item, kind);
    }
    dragging = false;
    if (equipment->GetPrimaryKind() == SLOT_MOUSE_BAG)
        equipment->SetPrimarySelection(39, -1);
    if (equipment->GetSecondaryKind() == SLOT_MOUSE_BAG)
        equipment->SetSecondarySelection(39, -1);
    RefreshUnitViews();
    RefreshStore();
    CItem* selected = equipment->GetPrimaryItem();
    ShowSelection();
    if (selected)
        ShowItemDetails(selected);
    else
        ClearItemDetails();
}

void CEquipWnd::OnLeftDown(CGUIHierarchyObject* sender)
{
    CGUIWnd* control = AsWnd(sender);
    if (!control || !equipment)
        return;
    if (IsNamed(control, "ControlFace")) {
        SelectUnit(control->GetTag(), false, true);
        return;
    }
    if (!IsNamed(control, "ControlItem"))
        return;
    const int kind = GetControlSlotKind(control);
    SelectItem(equipment->GetItemAt(kind, control->GetTag()), kind, control->GetTag(), true);
}

void CEquipWnd::OnDoubleClick(CGUIHierarchyObject* sender)
{
    CGUIWnd* control = AsWnd(sender);
    if (IsNamed(control, "ControlItem"))
        QuickEquip(control, false);
}

void CEquipWnd::OnRightDown(CGUIHierarchyObject* sender)
{
    CGUIWnd* square = AsWnd(sender);
    if (IsNamed(square, "ControlItem"))
        square = AsWnd(square->GetParent());
    if (square && IsGridSquareName(square->GetNameText()))
        ToggleSlotFilter(AsWnd(square->GetParent()), true);
}

void CEquipWnd::OnEmptySlot(CGUIHierarchyObject* sender)
{
    if (!equipment)
        return;
    const int kind = IsNamed(sender, "ButtonEmptyBelt") ? SLOT_BELT : SLOT_BACKPACK;
    equipment->ReturnActiveUnitSlotItems(kind);
    if (equipment->GetPrimaryKind() == kind)
        equipment->SetPrimarySelection(39, -1);
    if (equipment->GetSecondaryKind() == kind)
        equipment->SetSecondarySelection(39, -1);
    RefreshUnitViews();
    RefreshStore();
}

// ---- items ---------------------------------------------------------------------------------------

CGUIControl* CEquipWnd::FindItemControl(int slotKind, int itemId)
{
    if (slotKind == 0 || slotKind == 1) {
        CGUIListBox* list = StoreList();
        for (int i = 0; list && i < list->GetItemCount(); ++i)
            if (CGUIControl* entry = list->GetItem(i); entry && entry->GetTag() == itemId)
                return dynamic_cast<CGUIControl*>(entry->FindChild("ControlItem"));
        return nullptr;
    }
    CGUIWnd* container = inventoryPanel;
    CGUIWnd* slot = container ? AsWnd(container->FindChild(CEquipmentManager::GetSlotName(slotKind))) : nullptr;
    for (int i = 0; slot && i < slot->GetChildCount(); ++i) {
        CGUIWnd* square = AsWnd(slot->GetChild(i));
        CGUIWnd* control = square ? AsWnd(square->FindDirectChild("ControlItem")) : nullptr;
        if (control && control->GetTag() == itemId)
            return dynamic_cast<CGUIControl*>(control);
    }
    return nullptr;
}

void CEquipWnd::SelectItem(CItem* item, int slotKind, int itemId, bool updateDetails)
{
    if (!equipment)
        return;
    if (CGUIControl* previous = FindItemControl(equipment->GetPrimaryKind(), equipment->lastPrimarySelection.tagInt))
        previous->SetSelectedState(false);
    if (CGUIControl* previous =
            FindItemControl(equipment->GetSecondaryKind(), equipment->lastSecondarySelection.tagInt))
        previous->SetSelectedState(false);
    // A firearm and ammunition it can take are selected as a pair: the ammunition primary, the
    // firearm secondary, so that the sheet shows the firearm with that ammunition.
    const auto loads = [](const CItem* weapon, const CItem* ammo) {
        return weapon && ammo && ammo->IsAmmo() && weapon->HasFirearmAnywhere() && weapon->CanLoad(*ammo);
    };
    const CItem* primary = equipment->GetPrimaryItem();
    const CItem* secondary = equipment->GetSecondaryItem();
    const SEquipSelection oldPrimary = equipment->lastPrimarySelection;
    if (item && primary != item && loads(item, primary)) {
        equipment->SetSecondarySelection(slotKind, itemId);
    } else if (item && primary != item && loads(primary, item)) {
        equipment->SetSecondarySelection(oldPrimary.eLocation, oldPrimary.tagInt);
        equipment->SetPrimarySelection(slotKind, itemId);
    } else if (item && secondary != item && loads(secondary, item)) {
        equipment->SetPrimarySelection(slotKind, itemId);
    } else {
        const CStoreItem* ammo = item && item->IsFirearm() ? equipment->FindStoreAmmoFor(*item, false) : nullptr;
        if (ammo) {
            equipment->SetPrimarySelection(1, ammo->storeItemId);   // AmmoStore
            equipment->SetSecondarySelection(slotKind, itemId);
        } else {
            equipment->SetPrimarySelection(slotKind, itemId);
            equipment->SetSecondarySelection(39, -1);
        }
    }
    ShowSelection();
    if (updateDetails) {
        if (equipSheet && equipment->GetSecondaryItem())
            equipSheet->ShowSelection(false);
        else
            ShowItemDetails(item);
    }
}

void CEquipWnd::ShowSelection()
{
    if (!equipment)
        return;
    if (CGUIControl* control = FindItemControl(equipment->GetPrimaryKind(), equipment->lastPrimarySelection.tagInt))
        control->SetSelectedState(true);
    if (CGUIControl* control =
            FindItemControl(equipment->GetSecondaryKind(), equipment->lastSecondarySelection.tagInt))
        control->SetSelectedState(true);
}

void CEquipWnd::ClearSelections(bool primary, bool secondary)
{
    if (!equipment)
        return;
    if (primary) {
        if (CGUIControl* control = FindItemControl(equipment->GetPrimaryKind(), equipment->lastPrimarySelection.tagInt))
            control->SetSelectedState(false);
        equipment->lastPrimarySelection = SEquipSelection();
    }
    if (secondary) {
        if (CGUIControl* control =
                FindItemControl(equipment->GetSecondaryKind(), equipment->lastSecondarySelection.tagInt))
            control->SetSelectedState(false);
        equipment->lastSecondarySelection = SEquipSelection();
    }
}

void CEquipWnd::ShowItemDetails(CItem* item)
{
    if (!equipSheet)
        return;
    // The primary selection with a second one is shown as the pair (ammunition with its firearm).
    if (item && equipment && item == equipment->GetPrimaryItem() && equipment->GetSecondaryItem())
        equipSheet->ShowSelection(false);
    else
        equipSheet->ShowItems(item, nullptr, false);
}

void CEquipWnd::ClearItemDetails()
{
    if (equipSheet)
        equipSheet->ClearDetails();
}

void CEquipWnd::AfterItemMove(CGUIControl* control, const SEquipTransaction& transaction)
{
    (void)control, (void)transaction;
    dragging = false;
    RefreshStore();
    if (countKind == COUNT_BOTH)
        ShowCargoLoad();
}

void CEquipWnd::ToggleSlotFilter(CGUIWnd* slotControl, bool toggle)
{
    filterSlotControl = toggle && slotControl != filterSlotControl ? slotControl : nullptr;
}

bool CEquipWnd::QuickEquip(CGUIWnd* control, bool immediate)
{
    if (!control || !equipment)
        return false;
    const int source = GetControlSlotKind(control);
    if (CEquipmentManager::IsImplantSlot(source))
        return false;
    if (immediate)
        return QuickEquip(source, control->GetTag());
    // The control may be gone by the next frame: its place and id are kept.
    queuedQuickEquips.emplace_back(source, control->GetTag());
    return true;
}

bool CEquipWnd::QuickEquip(int sourceKind, int itemId)
{
    if (!equipment || CEquipmentManager::IsImplantSlot(sourceKind))
        return false;
    SEquipTransaction t;
    t.ResetSimple();
    t.quickEquip = true;
    t.simple[0].itemId = itemId;
    t.simple[0].sourceLocation = sourceKind == 1 ? 0 : sourceKind;
    if (!equipment->ExecuteTransaction(t)) {
        RefreshStore();
        return false;
    }
    const SEquipTransactionSimpleData& e = t.simple.front();
    SelectItem(equipment->GetItemAt(e.targetLocation, e.itemId), e.targetLocation, e.itemId, false);
    RefreshUnitViews();
    RefreshStore();
    return true;
}

// ---- token squads and the spaceship's loading ----------------------------------------------------

void CEquipWnd::ShowTokenSquad(int index)
{
    auto* radio = dynamic_cast<CGUIRadioButton*>(FindChild("RadiobuttonSquad"));
    if (!radio || radio->GetSelectedIndex() == index)
        return;
    // The group learns its choice from the check; the window does not take it as the player's.
    showingTokenSquad = true;
    radio->UncheckAll();
    radio->SetItemChecked(index, true);
    showingTokenSquad = false;
}

void CEquipWnd::OnTokenSquadChanged(CGUIHierarchyObject* sender)
{
    if (showingTokenSquad)
        return;
    auto* radio = dynamic_cast<CGUIRadioButton*>(sender);
    if (radio && radio->GetSelectedIndex() >= 0)
        SelectTokenSquad(radio->GetSelectedIndex());
}

void CEquipWnd::SelectTokenSquad(int index)
{
    CBarracks* barracks = Barracks();
    if (!barracks || !equipment || !barracks->GetTokenSquad(index))
        return;
    FinishDroneComposition(true);
    CancelItemComposition(true);
    if (CXichtPanel* face = FindFaceControl(barracks->GetActiveUnit()))
        face->SetSelectedState(false);
    barracks->SelectTokenSquad(index);
    if (CTokenSquad* token = barracks->GetCurrentTokenSquad())
        equipment->ReequipSquadFromTokens(*token);
    ShowTokenSquad(index);
    ClearSelections(true, true);
    FillAvailableList();
    FillSquadSlots();
    if (barracks->GetActiveUnit())
        SelectUnit(barracks->activeUnitId, true, true);
    else
        SelectFirstUnit(true, true);
}

void CEquipWnd::HideLoadButtons()
{
    for (const char* name : {"ButtonLoadMan", "ButtonUnloadMan", "ButtonLoadItem", "ButtonUnloadItem"})
        ShowButton(name, false);
}

void CEquipWnd::UpdateManButtons()
{
    CBarracks* barracks = Barracks();
    const CStratUnit* soldier = barracks ? barracks->GetActiveUnit() : nullptr;
    if (countKind != COUNT_BOTH || !soldier) {
        ShowButton("ButtonLoadMan", false);
        ShowButton("ButtonUnloadMan", false);
        return;
    }
    ShowButton("ButtonUnloadMan", soldier->isShipped);
    ShowButton("ButtonLoadMan", !soldier->isShipped);
}

void CEquipWnd::UpdateItemButtons()
{
    ShowButton("ButtonLoadItem", countKind == COUNT_BOTH);
    ShowButton("ButtonUnloadItem", false);
}

void CEquipWnd::OnLoadMan(CGUIHierarchyObject*)
{
    if (countKind == COUNT_BOTH)
        ToggleShipped();
}

void CEquipWnd::ToggleShipped()
{
    CBarracks* barracks = Barracks();
    CStratUnit* soldier = barracks ? barracks->GetActiveUnit() : nullptr;
    if (!soldier)
        return;
    // Out of his squad place or the list, and first among the others.
    barracks->RemoveUnitFromSquad(soldier->id, false);
    barracks->RemoveFromCrew(soldier->id);
    barracks->AddUnitToSquad(soldier->id, 0, false, false);
    soldier->isShipped = !soldier->isShipped;
    ClearSelections(true, true);
    FillAvailableList();
    FillSquadSlots();
    SelectUnit(soldier->id, true, true);
    UpdateManButtons();
    ShowCargoLoad();
}

void CEquipWnd::OnLoadItem(CGUIHierarchyObject*)
{
    if (countKind != COUNT_BOTH || !equipment)
        return;
    if (equipment->GetPrimaryKind() == 0 || equipment->GetPrimaryKind() == 1)
        LoadSelectedItem(false);
    else if (equipment->GetSecondaryKind() == 0 || equipment->GetSecondaryKind() == 1)
        LoadSelectedItem(true);
    FillStoreList();
    ShowCargoLoad();
}

void CEquipWnd::LoadSelectedItem(bool secondary)
{
    CStore* store = equipment ? equipment->store : nullptr;
    if (!store)
        return;
    const SEquipSelection& selection = secondary ? equipment->lastSecondarySelection : equipment->lastPrimarySelection;
    int index = 0;
    CStoreItem* item = store->FindById(selection.tagInt, index);
    if (!item)
        return;
    LoadItemsCounts counts;
    counts.storeCount1 = item->count;
    counts.storeCount2 = item->shipped;
    counts.ammo = item->IsAmmo() && item->GetAmmoState().IsOnePiece();
    counts.ammoValue = counts.ammo ? std::max(1, item->GetAmmoState().GetQuantity()) : 1;
    const olk::CWString name = item->GetName().GetText();
    if (RunLoadItemsDialog(secondary ? 34 : 2, name.GetBuffer(), counts) != 2)
        return;
    // The dialog splits what there is; a split of another total is not taken.
    const long long before = static_cast<long long>(item->count) + item->shipped;
    const long long after = static_cast<long long>(counts.storeCount1) + counts.storeCount2;
    if (counts.storeCount1 < 0 || counts.storeCount2 < 0 || after != before)
        return;
    item->count = counts.storeCount1;
    item->shipped = counts.storeCount2;
}

int CEquipWnd::RunLoadItemsDialog(int flags, const char16_t* caption, LoadItemsCounts& counts)
{
    GUIWndManager* manager = GetWindowManager();
    return manager ? manager->ShowDialog(flags, 5, caption, u"", this, &counts) : 0;
}
