/*
 * Fills the item sheet of the equipment screens from the item or pair of items the player has
 * selected. Data comes from the equipment state set by SetEquipment, so that call goes first;
 * ShowSelection then hands the selected items to ShowItems, which decides which blocks to show and
 * calls the method that fills each one. Controls are looked up by name at the time of use, and the
 * helpers accept null, so a screen may leave out parts of the sheet. ShowItems also remembers the
 * two items, and a later mode change works on them. Apart from display, the panel takes a drone
 * apart when its face is dropped here, going through the host window found among its ancestors.
 */
#include "game/equipgui/CEquipPanel.h"

#include "game/configdb/items/EquipmentTables.h"
#include "game/configdb/core/GameConfigDB.h"
#include "game/equipgui/CDummyItemPanel.h"
#include "game/equipgui/EquipPanelHost.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/items/ItemServices.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/economy/CEquipmentManager.h"
#include "game/strat/economy/CStore.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/people/CStratUnit.h"
#include "libvorrel/gui/controls/CGUIRadioButton.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "olk/LogFacility.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The controls ClearDetails hides when nothing is selected. A new block of the sheet has to be
// entered here too, or it stays visible after the selection is gone.
constexpr const char* DETAIL_CONTROLS[] = {"LabelItemName", "ButtonCompose", "ButtonDecompose", "RadiobuttonModes",
                                           "PanelItemInfo", "ContainerAmmo", "ContainerWeaponChars", "ContainerArmor",
                                           "ContainerOtherEffects", "LabelCapacity", "LabelRequirements",
                                           "LabelUsedSkill"};

olk::CLocString Text(const std::string& text)
{
    // Each byte becomes one UTF-16 unit without decoding, so pass ASCII such as formatted numbers
    // and colour tags; a UTF-8 sequence would come out as several wrong characters.
    std::u16string wide(text.begin(), text.end());
    olk::CLocString out;
    out.SetText(olk::CWString(wide.c_str()));
    return out;
}

std::string Format(const char* format, ...)
{
    // vsnprintf cuts the result at 255 characters plus the terminator, so long item names or
    // descriptions do not belong in here.
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

void SetText(CGUIWnd* control, const std::string& text)
{
    if (control)
        control->SetCaption(Text(text), false);
}

void SetText(CGUIWnd* control, const olk::CLocString& text)
{
    if (control)
        control->SetCaption(text, false);
}

void ShowIf(CGUIWnd* control, bool show)
{
    if (!control)
        return;
    if (show)
        control->Show();
    else
        control->Hide();
}

CGUIWnd* Child(CGUIWnd* parent, const char* name)
{
    // A null parent gives null, which lets lookups be nested: if the outer row is missing, the
    // inner lookup and the SetText after it do nothing.
    return parent ? CGUIWnd::AsWnd(parent->FindChild(name)) : nullptr;
}

// The influencer belongs to the sub-mode of the current mode, so its figures change when the mode
// does. Null at any step (no item, no modes, no current mode, no sub-mode) gives null, which
// callers must check.
const Influencer* CurrentInfluencer(const CItem* item)
{
    const CItemModeEntry* mode = item && item->HasModes() ? item->GetModes().GetCurrentMode() : nullptr;
    const SubMode* sub = mode ? mode->GetSubMode() : nullptr;
    return sub ? sub->influencer.get() : nullptr;
}

// True also for an item that is no firearm itself but carries one. ShowItems relies on the
// difference: such an item gets the ammunition list but not the weapon figures, which need
// IsFirearm.
bool IsOrHoldsFirearm(const CItem* item)
{
    return item && item->HasFirearmAnywhere();
}

}   // namespace

CEquipPanel::CEquipPanel(CGUIWnd* parent) : CGUIControl(parent)
{
    // The block holds the sheet's controls: the panel is their container.
    MakeContainer();
    BuildBindings();
}

CEquipPanel::CEquipPanel(const CEquipPanel& source)
    : CGUIControl(source), equipment(source.equipment), plainValues(source.plainValues), countKind(source.countKind)
{
    // The bindings are built anew instead of copied because each one holds the panel it calls.
    // Shared entries would send the copy's events to the source and be freed twice.
    BuildBindings();
}

CEquipPanel::~CEquipPanel()
{
    DeleteBindings();
}

const char* CEquipPanel::GetClassName() const
{
    return "CEquipPanel";
}

bool CEquipPanel::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CEquipPanel") == 0;
}

// Answers for the direct base by name and leaves the rest of the chain to CGUIControl. The panel's
// own name is matched by IsClass, not here.
bool CEquipPanel::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

CGUIControl* CEquipPanel::Clone()
{
    return new CEquipPanel(*this);
}

void CEquipPanel::BuildBindings()
{
    bindings.push_back(new CGUICmdBinding(this, &CEquipPanel::OnModeChanged, CGUIRadioButton::RE_SELECTION_CHANGED,
                                          "RadiobuttonModes"));
}

void CEquipPanel::DeleteBindings()
{
    // The table holds entries made with new in BuildBindings, so they are freed before the vector
    // forgets them. Afterwards the table is empty, and a second call has nothing left to free.
    FreeNamedEntries(bindings);
    bindings.clear();
}

bool CEquipPanel::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    // A drone's face let go over the sheet takes the drone apart; every other drop is the window's.
    constexpr int EV_DROP = 25;
    // The face is recognised by its control name. If DismantleDrone refuses, for example because
    // the face belongs to an ordinary soldier, the drop goes on through the bindings like any
    // other event.
    if (type == EV_DROP) {
        CGUIWnd* dragged = CGUIWnd::AsWnd(GetDraggedObject());
        if (dragged && std::strcmp(dragged->GetNameText(), "ControlFace") == 0 && DismantleDrone(dragged))
            return true;
    }
    return HandleBoundEvent(bindings, senderName, type, sender);
}

// Returns the nearest ancestor that implements the host interface, starting at the parent, not at
// the panel itself. Null means the panel stands in a window without such a host, and the caller
// must cope with that.
IEquipPanelHost* CEquipPanel::FindHost() const
{
    // The walk ends at the root, which is its own parent.
    for (const CGUIHierarchyObject* object = this; object;) {
        const CGUIHierarchyObject* parent = object->GetParent();
        if (!parent || parent == object)
            return nullptr;
        if (auto* host = dynamic_cast<IEquipPanelHost*>(const_cast<CGUIHierarchyObject*>(parent)))
            return host;
        object = parent;
    }
    return nullptr;
}

bool CEquipPanel::DismantleDrone(CGUIWnd* face)
{
    // Everything needed is checked before the first change: equipment, barracks, host and a unit
    // whose id is the face's tag. A false return therefore means nothing was altered, and
    // HandleEvent may pass the drop on.
    CBarracks* barracks = equipment ? equipment->barracks : nullptr;
    IEquipPanelHost* host = FindHost();
    CStratUnit* drone = barracks && host && face ? barracks->GetUnit(face->GetTag()) : nullptr;
    if (!drone || !drone->IsDrone())
        return false;
    host->FinishDroneComposition(false);
    // The face goes back to its place and lets go of the drone; the lists are rebuilt without it.
    CancelDrag(true);
    // The face must go while the drone still exists, since the host looks it up by the unit.
    host->RemoveFaceOfUnit(drone);
    // The drone's body goes back whole, its chassis and modules with it, so that nothing the
    // player put into the drone is lost.
    if (CInventory* inventory = drone->GetInventory())
        if (std::unique_ptr<CItem> body = inventory->TakeFirstItem(SLOT_RIGHT_HAND))
            if (equipment->ReturnToStore(body) == -1) {
                olk::CAssertReturnScope returning;
                OLK_REPORT("dismantling drone %d: its body found no store and is lost\n", drone->id);
            }
    // Comes after the body was taken out above; releasing the inventory first would leave nothing
    // to return to the store.
    drone->ReleaseInventory();
    drone->DetachFromScene();
    // The pointer is dropped before the unit is deleted, so that the refreshes below do not reach
    // the removed drone through the equipment state.
    if (equipment->currentSoldier == drone)
        equipment->currentSoldier = nullptr;
    barracks->DeleteUnit(drone->id);
    barracks->activeUnitId = -1;
    // The views are rebuilt only after the deletion: a new unit is selected first, then the store
    // list, which may now hold the returned body, and the unit views follow.
    host->SelectFirstUnit(true, true);
    host->FillStoreList();
    host->ScrollAvailableListToTop();
    host->RefreshUnitViews();
    // The sheet may still describe something of the old selection, so it is drawn again. The
    // ammunition list is filled separately by RefreshAmmoList, which runs even when ShowItems
    // takes a branch that leaves the list alone.
    ShowSelection(false);
    RefreshAmmoList();
    return true;
}

void CEquipPanel::SetEquipment(CEquipmentManager* state, bool plain)
{
    // Stores the pointer without taking ownership and redraws nothing; call ShowSelection
    // afterwards. Null is allowed and leaves the sheet without a selection. With plain set,
    // figures appear without the soldier's skill changes.
    equipment = state;
    plainValues = plain;
}

CGUIWnd* CEquipPanel::Find(const char* name) const
{
    return AsWnd(FindChild(name));
}

// The result tells whether the control exists on this screen, not whether it is visible now.
// ShowItems uses it to skip filling an ammunition list that has no container.
bool CEquipPanel::ShowNamed(const char* name, bool show)
{
    CGUIWnd* control = Find(name);
    ShowIf(control, show);
    return control != nullptr;
}

CStratUnit* CEquipPanel::CurrentSoldier() const
{
    return equipment ? equipment->GetActiveUnit() : nullptr;
}

bool CEquipPanel::ShowContainerAmmo(bool show) { return ShowNamed("ContainerAmmo", show); }
void CEquipPanel::ShowContainerArmor(bool show) { ShowNamed("ContainerArmor", show); }
void CEquipPanel::ShowContainerOtherEffects(bool show) { ShowNamed("ContainerOtherEffects", show); }
void CEquipPanel::ShowContainerWeaponChars(bool show) { ShowNamed("ContainerWeaponChars", show); }
void CEquipPanel::ShowPanelItemInfo(bool show) { ShowNamed("PanelItemInfo", show); }
void CEquipPanel::ShowButtonCompose(bool show) { ShowNamed("ButtonCompose", show); }
void CEquipPanel::ShowButtonDecompose(bool show) { ShowNamed("ButtonDecompose", show); }
void CEquipPanel::ShowRadiobuttonModes(bool show) { ShowNamed("RadiobuttonModes", show); }
void CEquipPanel::ShowLabelItemName(bool show) { ShowNamed("LabelItemName", show); }
void CEquipPanel::ShowLabelCapacity(bool show) { ShowNamed("LabelCapacity", show); }
void CEquipPanel::ShowLabelRequirements(bool show) { ShowNamed("LabelRequirements", show); }
void CEquipPanel::ShowLabelUsedSkill(bool show) { ShowNamed("LabelUsedSkill", show); }

void CEquipPanel::SetIntText(CGUIWnd* control, int value)
{
    SetText(control, Format("%d", value));
}

void CEquipPanel::ShowSelection(bool keepAmmoList)
{
    // Without equipment the call still goes through with two nulls, so that the details are hidden
    // and the remembered items are forgotten.
    if (equipment)
        ShowItems(equipment->GetPrimaryItem(), equipment->GetSecondaryItem(), keepAmmoList);
    else
        ShowItems(nullptr, nullptr, keepAmmoList);
}

void CEquipPanel::ClearDetails()
{
    for (const char* name : DETAIL_CONTROLS)
        ShowNamed(name, false);
}

void CEquipPanel::RefreshAmmoList()
{
    if (!equipment)
        return;
    CItem* primary = equipment->GetPrimaryItem();
    CItem* secondary = equipment->GetSecondaryItem();
    // With two items selected the secondary one is the weapon and the primary one the ammunition,
    // the same order ShowItems expects. With one item selected it is the weapon itself, and -1 is
    // passed, which hides the ammunition name.
    CItem* weapon = secondary ? secondary : primary;
    if (IsOrHoldsFirearm(weapon))
        FillAmmoList(weapon, secondary && primary ? primary->storeItemId : -1, true);
}

void CEquipPanel::ShowItems(CItem* first, CItem* second, bool keepAmmoList)
{
    // Remembered before any return, because OnModeChanged uses them later. They are plain
    // pointers: after an item is destroyed or replaced, the sheet must be shown again before the
    // player can change a mode.
    shownFirst = first;
    shownSecond = second;
    // Without a first item the sheet counts as empty, even if a second one was passed.
    if (!first) {
        ClearDetails();
        return;
    }
    ShowPanelItemInfo(true);
    ShowLabelRequirements(true);
    if (!second) {
        ShowItemInfo(first);
        ShowUsedSkill(first);
        if (IsOrHoldsFirearm(first)) {
            ShowContainerWeaponChars(first->IsFirearm());
            ShowLabelCapacity(first->IsFirearm());
            ShowContainerArmor(false);
            ShowContainerOtherEffects(false);
            if (first->IsFirearm()) {
                ShowCapacity(first);
                ShowWeaponChars(first, nullptr);
            }
            // keepAmmoList leaves the rows as they are. OnModeChanged asks for this, so a click on
            // a mode does not rebuild the list.
            if (ShowContainerAmmo(true) && !keepAmmoList)
                FillAmmoList(first, -1, true);
        } else if (first->IsArmour()) {
            ShowContainerAmmo(false);
            ShowContainerWeaponChars(false);
            ShowContainerOtherEffects(false);
            ShowLabelCapacity(false);
            ShowContainerArmor(true);
            ShowItemArmour(first);
        } else {
            ShowContainerAmmo(false);
            ShowContainerWeaponChars(false);
            ShowContainerArmor(false);
            ShowLabelCapacity(false);
            ShowContainerOtherEffects(true);
            ShowOtherEffects(first);
        }
        ShowRequirements(first);
        ShowModes(first);
        ShowItemName(first);
    } else {
        ShowUsedSkill(second);
        // Of a pair, the description follows the item the player touched last according to
        // primaryIsCurrent, while name, requirements, skill and modes below describe the second
        // item.
        ShowItemInfo(!equipment || equipment->primaryIsCurrent ? first : second);
        if (first->IsAmmo() && IsOrHoldsFirearm(second)) {
            ShowContainerAmmo(true);
            ShowContainerWeaponChars(second->IsFirearm());
            ShowLabelCapacity(second->IsFirearm());
            ShowContainerArmor(false);
            ShowContainerOtherEffects(false);
            if (second->IsFirearm()) {
                ShowCapacity(second);
                ShowWeaponChars(first, second);
            }
            // The last argument false makes FillAmmoList mark the row of the chosen ammunition as
            // selected; the other calls pass true and leave it unmarked.
            if (!keepAmmoList)
                FillAmmoList(second, first->storeItemId, false);
        }
        ShowItemName(second);
        ShowRequirements(second);
        ShowModes(second);
    }
    const CItem* composed = second ? second : first;
    const bool composing = equipment && equipment->modifierActive;
    // An item counts when it is a receptacle with at least one attachment place, filled or not.
    // Composing needs such a place, while decomposing further down needs a place that is filled.
    const bool hasPlaces = (second && second->IsReceptacle() && second->attachments.GetCount() > 0) ||
                           (first->IsReceptacle() && first->attachments.GetCount() > 0);
    (void)composed;
    // Hidden while a composition is already running (modifierActive) and on panels whose countKind
    // is 3, which offer neither button.
    ShowButtonCompose(countKind != 3 && !composing && hasPlaces);
    const bool hasFilled = (second && second->IsReceptacle() && second->attachments.HasAny()) ||
                           (first->IsReceptacle() && first->attachments.HasAny());
    ShowButtonDecompose(countKind != 3 && hasFilled);
}

void CEquipPanel::ShowItemInfo(CItem* item)
{
    if (!item)
        return;
    if (auto* info = dynamic_cast<CGUIListBox*>(Find("PanelItemInfo"))) {
        // The list box is emptied first because the description is added as a new entry; otherwise
        // the texts of earlier items would pile up. Scroll and layout are updated last, once the
        // entry has its caption.
        info->Clear();
        info->SetCaption(item->GetName(), false);
        const olk::CLocString* description = item->GetRecordShortDescription();
        if (CGUIControl* entry = info->AddItemWithCaption("text", "text", description ? *description : olk::CLocString()))
            entry->RefreshCaption();
        info->UpdateScroll();
        info->UpdateLayout();
    }
    // Ammunition also puts its name above the ammunition list. Whether that label is visible is
    // decided in FillAmmoList.
    if (item->IsAmmo())
        SetText(Child(Find("ContainerAmmo"), "LabelAmmoName"), item->GetName());
}

void CEquipPanel::ShowItemName(CItem* item)
{
    CGUIWnd* label = Find("LabelItemName");
    ShowIf(label, true);
    if (item)
        SetText(label, item->GetName());
}

void CEquipPanel::ShowRequirements(CItem* item)
{
    CGUIWnd* value = Child(Find("LabelRequirements"), "Requirements");
    if (!item || !value)
        return;
    const std::vector<int> abilities = item->CollectRequiredAbilities();
    // Only the first required ability is shown, and an item that requires none falls back to
    // ability 1. The name comes from the equipment's head if there is one, else from the
    // configuration table; with neither, the old text stays.
    const int ability = abilities.empty() ? 1 : abilities.front();
    if (equipment && equipment->head) {
        olk::CLocString text;
        text.SetText(equipment->head->GetAbilityName(ability));
        SetText(value, text);
    } else if (g_GameConfigDB) {
        SetText(value, g_GameConfigDB->abilityTable.GetNameById(ability));
    }
}

const char* CEquipPanel::SkillTextKey(int skill)
{
    // The position in the table is the skill number, so the order must not change: 3 gives
    // "ID_THROWING". Numbers outside 0 to 13 give "ID_NONE"; this includes 15, which
    // ShowWeaponChars treats specially.
    static const char* const KEYS[] = {"ID_LONGRANGE", "ID_RIFLES",      "ID_CLOSERANGE", "ID_THROWING", "ID_MECHANICAL",
                                       "ID_DODGE",     "ID_HITPOINTS",   "ID_SPEED",      "ID_CAPACITY", "ID_STEALTH",
                                       "ID_OBSERVATION", "ID_PSIPOWER", "ID_ENEMY",      "ID_MEDICAL"};
    return skill >= 0 && skill < 14 ? KEYS[skill] : "ID_NONE";
}

void CEquipPanel::ShowUsedSkill(CItem* item)
{
    CGUIWnd* label = Find("LabelUsedSkill");
    // The row is for ranged items. It is hidden for others, since the same label may still show
    // the skill of the item before.
    if (!item || !item->IsRanged()) {
        ShowIf(label, false);
        return;
    }
    olk::CLocString text(SkillTextKey(GetItemUsedSkill(*item, -1)));
    itemsvc::Translate(text, "TeamManagementWnd");
    SetText(Child(label, "UsedSkill"), text);
    ShowIf(label, true);
}

void CEquipPanel::ShowCapacity(CItem* item)
{
    SetIntText(Child(Find("LabelCapacity"), "Capacity"), item ? item->GetFirearm().GetCapacity() : 0);
}

void CEquipPanel::ShowItemArmour(CItem* item)
{
    if (!item || !item->IsArmour())
        return;
    CGUIWnd* container = Find("ContainerArmor");
    for (int kind = 1; kind <= 5; ++kind) {
        // The factor is the share that gets through, so the sheet shows the rest: 0.75 gives 25%.
        // The fraction is cut, not rounded. Kinds run from 1 to 5 and the labels from 0 to 4,
        // hence kind - 1.
        const float factor = item->GetArmour().GetClassProtection(kind);
        SetText(Child(Child(container, ARMOUR_LABELS[kind - 1]), "Protection"),
                Format("%d%%", int((1.0f - factor) * 100.0f)));
    }
}

void CEquipPanel::ShowRecordArmour(const Equipment* record)
{
    const Armours* armour = record ? record->armour.get() : nullptr;
    if (!armour)
        return;
    CGUIWnd* container = Find("ContainerArmor");
    for (int kind = 1; kind <= 5; ++kind) {
        // A screen that lays the value out as the row itself has no "Protection" child.
        CGUIWnd* row = Child(container, ARMOUR_LABELS[kind - 1]);
        CGUIWnd* value = Child(row, "Protection");
        // Shows the mean protection from a configuration record, where ShowItemArmour reads the
        // state of an actual item. Both write to the same rows, so the later call wins.
        SetText(value ? value : row, Format("%d%%", int((1.0f - armour->MeanProtection(kind)) * 100.0f)));
    }
}

void CEquipPanel::ShowUnitArmour(const CCharacter* character)
{
    if (character)
        ShowRecordArmour(character->GetBaseArmourEquipment());
}

void CEquipPanel::ShowOtherEffects(CItem* item)
{
    CGUIWnd* container = Find("ContainerOtherEffects");
    CGUIWnd* strength = Child(container, "LabelStrength");
    CGUIWnd* time = Child(container, "LabelTime");
    CGUIWnd* radius = Child(container, "LabelRadius");
    const CItemModeEntry* mode = item && item->HasModes() ? item->GetModes().GetCurrentMode() : nullptr;
    const CItemWeapon* weapon = mode ? mode->GetWeapon() : nullptr;
    const Influencer* influencer = CurrentInfluencer(item);
    // Strength needs the mode's weapon and time its influencer. If either is missing, all three
    // rows are hidden, so no value of an earlier item remains.
    if (!weapon || !influencer) {
        for (CGUIWnd* row : {strength, time, radius})
            ShowIf(row, false);
        return;
    }
    SetIntText(Child(strength, "Strength"), int(weapon->GetStrength(false)));
    ShowIf(strength, true);
    // The time is cut to whole thirtieths of a second, then shown in whole seconds. 2.5 becomes 75
    // steps and shows 2; 0.02 becomes 0 steps and hides the row.
    const float seconds = float(int(influencer->time * 30.0f)) * 0.033333335f;
    if (seconds > 0.0f)
        SetIntText(Child(time, "Time"), int(seconds));
    ShowIf(time, seconds > 0.0f);
    const float percent = weapon->GetImprovedPercentStat(false);
    // The stat is in hundredths: 350 shows a radius of 3. Zero or less hides the row.
    if (percent > 0.0f)
        SetIntText(Child(radius, "Radius"), int(percent * 0.01f));
    ShowIf(radius, percent > 0.0f);
}

void CEquipPanel::ShowModes(CItem* item)
{
    auto* group = dynamic_cast<CGUIRadioButton*>(Find("RadiobuttonModes"));
    // If the control is not a radio button group, the buttons are still filled in as children of a
    // plain window; only the checking of the current one is left out.
    CGUIWnd* modes = group ? group : Find("RadiobuttonModes");
    const int count = item && item->HasModes() ? item->GetModes().GetCount() : 0;
    // One mode leaves nothing to choose, so the whole group is hidden.
    if (count <= 1) {
        ShowIf(modes, false);
        return;
    }
    ShowIf(modes, true);
    for (int i = 0; i < 5; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Mod%02d", i);
        CGUIWnd* button = Child(modes, name);
        if (!button)
            continue;
        // Buttons are named Mod00 to Mod04. With three modes, Mod00 to Mod02 are shown and the
        // other two hidden; modes past the fifth get no button.
        ShowIf(button, i < count);
        if (i >= count)
            continue;
        const CItemModeEntry* mode = item->GetModes().GetMode(i);
        const int kind = mode ? mode->GetKindIndex() : 1;
        // The tag carries the mode's kind, not its position in the item. A missing mode counts as
        // kind 1. OnModeChanged takes the position from the group instead.
        button->SetTag(kind);
        if (g_GameConfigDB)
            button->SetTooltip(g_GameConfigDB->modeTable.GetFireModeTooltip(kind));
        // Each button is cleared first, so a mark left by the previous item cannot remain beside
        // the one set after the loop.
        button->SetSelectedState(false);
        if (CGUIWnd* label = Child(button, "Label")) {
            const char* icon = mode ? mode->GetIconFile() : nullptr;
            label->SetModel(icon ? icon : "");
        }
    }
    // A current mode past the five buttons checks none.
    const int current = item->GetModes().currentMode;
    if (group && current >= 0 && current < 5)
        group->SetItemChecked(current, false);
}

void CEquipPanel::OnModeChanged(CGUIHierarchyObject* sender)
{
    auto* group = dynamic_cast<CGUIRadioButton*>(sender);
    // Of a pair the second item is the weapon, and ShowItems showed its modes; the same choice has
    // to be made here, or the click would change the ammunition.
    CItem* item = shownSecond ? shownSecond : shownFirst;
    if (!item || !group)
        return;
    const int selected = group->GetSelectedIndex();
    if (selected < 0)
        return;
    // The index is used on the item directly, which works because ShowModes shows the group only
    // for items with more than one mode. The sheet is redrawn afterwards, as strength, rounds and
    // recoil may depend on the mode.
    item->GetModes().SelectMode(selected);
    ShowModes(item);
    ShowItems(shownFirst, shownSecond, true);
}

void CEquipPanel::FillAmmoList(CItem* weapon, int selectedStoreId, bool highlight)
{
    CGUIWnd* container = Find("ContainerAmmo");
    if (!container)
        return;
    // selectedStoreId decides only whether the name label is visible. The row to mark is found
    // further down by comparing each entry with the equipment's primary item.
    ShowIf(Child(container, "LabelAmmoName"), selectedStoreId != -1);
    auto* list = dynamic_cast<CGUIListBox*>(Child(container, "ListboxAmmo"));
    if (!list)
        return;
    list->Clear();
    CStore* store = equipment ? equipment->store : nullptr;
    const CItem* primary = equipment ? equipment->GetPrimaryItem() : nullptr;
    // The list was cleared above, so a missing store or weapon leaves it empty instead of showing
    // rows for an earlier weapon.
    for (size_t i = 0; store && weapon && i < store->items.size(); ++i) {
        CStoreItem* ammo = store->items[i].get();
        // A row needs ammunition in stock under this panel's countKind that fits the weapon's
        // loaded holder. Empty places in the store are skipped.
        if (!ammo || ammo->GetCount(countKind) <= 0 || !ammo->IsAmmo() || !weapon->GetLoadedHolder().Accepts(ammo, false))
            continue;
        CGUIControl* entry = list->AddItemWithCaption("AmmoItem", "AmmoItem", olk::CLocString());
        if (!entry)
            break;   // the definition has no ammunition template
        entry->SetTag(ammo->storeItemId);
        entry->SetCaption(ammo->GetName(), false);
        auto* control = dynamic_cast<CDummyItemPanel*>(entry->FindChild("ControlItem"));
        auto* dummy = dynamic_cast<CDummyItemPanel*>(entry->FindChild("DummyItem"));
        if (control) {
            control->SetItem(ammo, true);
            // Must follow SetItem, which sets the tag to the item's tagId; in this list the
            // control carries the store id, like its entry.
            control->SetTag(ammo->storeItemId);
        }
        if (dummy) {
            dummy->SetItem(ammo, false);
            // SetItem names the control "ControlItem". The name is put back so that the
            // placeholder is not mistaken for the real item control in later lookups.
            dummy->SetName("DummyItem");
            if (control) {
                // The placeholder only marks the spot: the item control moves there and the
                // placeholder is hidden below.
                control->SetPosX(dummy->GetPosX());
                control->SetPosY(dummy->GetPosY());
            }
            dummy->Hide();
        }
        if (ammo == primary) {
            SetText(Child(container, "LabelAmmoName"), ammo->GetName());
            if (control)
                control->SetSelectedState(!highlight);
        }
    }
    list->UpdateScroll();
    list->UpdateLayout();
}

double CEquipPanel::SolveRange(double x0, double b, double c, int* iterations)
{
    // Newton's method for x * e^(b*x) = c, starting at x0. It stops when the error is at most
    // 0.01, after SOLVE_ITERATIONS steps, or when a value is no longer finite or the slope is
    // zero; the last usable x is returned in each case. With b = 0, x0 = 10 and c = 4, one step
    // gives 4. iterations may be null.
    double x = x0;
    int steps = 0;
    for (; steps < SOLVE_ITERATIONS; ++steps) {
        const double e = std::exp(b * x);
        const double f = x * e - c;
        if (!std::isfinite(f) || f * f <= 0.0001)
            break;
        const double derivative = e * (1.0 + b * x);
        if (derivative == 0.0 || !std::isfinite(derivative))
            break;
        const double next = x - f / derivative;
        if (!std::isfinite(next))
            break;
        x = next;
    }
    if (iterations)
        *iterations = steps;
    return x;
}

void CEquipPanel::ShowWeaponChars(CItem* first, CItem* second)
{
    // Works in stages: pick weapon and ammunition, compute the plain figures, apply the
    // ammunition, then fill the rows. A figure of -1 means not available and hides its row, so
    // each stage must keep that value recognisable.
    CGUIWnd* container = Find("ContainerWeaponChars");
    CGUIWnd* rangeRow = Child(container, "LabelRange");
    CGUIWnd* accuracyRow = Child(container, "LabelAccuracy");
    CGUIWnd* stoppingRow = Child(container, "LabelStopping");
    CGUIWnd* dpsRow = Child(container, "LabelDmg-Sec");
    CGUIWnd* dmgRow = Child(container, "LabelDmg-Rnd");
    CGUIWnd* rpsRow = Child(container, "LabelRnd-Sec");
    CGUIWnd* rangeValue = Child(rangeRow, "Range");
    CGUIWnd* accuracyValue = Child(accuracyRow, "Accuracy");

    // 1. The weapon and its ammunition.
    CItem* weapon = nullptr;
    const CItem* ammo = nullptr;
    if (second) {
        weapon = second->IsFirearm() ? second : nullptr;
        ammo = first && first->IsAmmo() ? first : nullptr;
    } else {
        weapon = first;
        // A weapon shown alone is rated with ammunition found in the store, so damage and rate can
        // appear before the player has chosen any.
        ammo = weapon && equipment ? equipment->FindStoreAmmoFor(*weapon, plainValues) : nullptr;
    }

    // 2. The plain figures; -1 stands for "not available".
    double R = -1, A = -1, REC = -1, RPS = -1, DPS = -1, DMG = -1, n = 0;
    const Ranged* ranged = weapon && weapon->GetRecord() ? weapon->GetRecord()->ranged.get() : nullptr;
    if (ranged) {
        R = ranged->range;
        A = ranged->accuracy;
        const Influencer* influencer = CurrentInfluencer(weapon);
        n = influencer ? influencer->rounds : 0;
        const double S = influencer ? influencer->strength : 0;
        // Times are cut to whole thirtieths of a second, and the rate is computed from these
        // steps. Two rounds of 0.5 s with a longshot of 1 s give 2 * 15 + 30 = 60 steps, which is
        // 1 round per second; strength 10 then gives 10 damage per second.
        const int a = int(ranged->time * 30.0f);
        const int b = int(ranged->longshot * 30.0f);
        const double ticks = n * a + b;
        // A mode whose rounds take no time has no rate.
        RPS = ticks != 0 ? n * 30.0 / ticks : -1;
        DPS = ticks != 0 ? S * n * 30.0 / ticks : -1;
        DMG = S;
        REC = weapon->GetRanged().GetRecoil(false);
    }

    // 3. The ammunition's own factors.
    if (ammo && ranged) {
        if (ammo->IsRangeImprover()) {
            const CItemRangeImprover& improver = ammo->GetRangeImprover();
            R *= improver.GetRange();
            A *= improver.GetAccuracy();
            REC *= improver.GetRecoil();
        }
        // For ammunition the influencer's strength is a multiplier, not damage. DPS is tested
        // because it may be -1 for a mode without a rate, and multiplying would spoil that mark;
        // DMG was set from the weapon in stage 2.
        if (const Influencer* own = CurrentInfluencer(ammo)) {
            if (DPS >= 0)
                DPS *= own->strength;
            DMG *= own->strength;
        }
    }

    // 4. Without fitting ammunition there is no damage and no rate.
    const CItemModeEntry* mode = weapon && weapon->HasModes() ? weapon->GetModes().GetCurrentMode() : nullptr;
    // A mode may be performed by another item than the weapon itself. That item must then be the
    // firearm that accepts the ammunition; otherwise the damage and rate rows disappear while
    // range and recoil stay.
    const CItem* performer = mode && mode->item ? mode->item : weapon;
    if (!ammo || !performer || !performer->IsFirearm() || !performer->GetLoadedHolder().Accepts(ammo, true))
        RPS = DPS = DMG = -1;

    // 5. Range and accuracy.
    CStratUnit* soldier = CurrentSoldier();
    const CCharacter* character = soldier ? soldier->GetCharacter() : nullptr;
    olk::CLocString impact("ID_SKILL_IMPACT");
    if (const CGUIHierarchyObject* top = GetTopWindow())
        itemsvc::Translate(impact, top->GetNameText());
    if (A < 0) {
        ShowIf(rangeRow, false);
        ShowIf(accuracyRow, false);
    } else if (character || plainValues) {
        double x1 = A, x2 = R;
        // Without a solvable curve the range stands as it is and the accuracy is A against it.
        if (A > 0 && R > 0 && A != R) {
            // k and P fix a curve on which A solves x * e^(k*x) = P and R solves the same with 9 *
            // P. A equal to R would divide by zero, and the logarithm needs both positive, hence
            // the test above.
            const double k = std::log((R * 0.05) / (A * 0.45)) / (A - R);
            const double P = A * std::exp(k * A);
            // Recoil changes the curve only for bursts: one round gives the exponent 0 and Q = 1,
            // so the solver returns A and R unchanged. Three rounds with recoil 4 give Q = 0.8.
            const double Q = std::pow(1.0 - 0.05 * REC, 0.5 * n - 0.5);
            if (std::isfinite(k) && std::isfinite(P) && std::isfinite(Q) && Q != 0) {
                x1 = SolveRange(A, k / Q, Q * P);
                x2 = SolveRange(R, k / Q, 9 * Q * P);
            }
        }
        // Accuracy is shown as a share of the range: x1 = 10 and x2 = 20 give 50%.
        const double base = x2 > 0 ? 100.0 * x1 / x2 : 0.0;
        if (plainValues || !character) {
            SetText(rangeValue, Format("%.2f", x2));
            SetText(accuracyValue, Format("%.0f%%", base));
        } else {
            const int skill = GetItemUsedSkill(*weapon, -1);
            // Skill 15 has no level to look up and counts as level 3.
            const double s = skill == 15 ? 3.0 : double(character->GetSkillLevel(skill));
            // Level 2 is neutral, and each level above it adds 5% range. With x1 = 10, x2 = 20 and
            // level 4, Rs is 22.05 and As about 12.25, so the rows read 20.00 +2.05 and 50% +6%.
            const double Rs = x2 * std::pow(1.05, s - 2);
            const double As = Rs + std::exp(-0.01 * (s - 2)) * (x1 - x2);
            for (CGUIWnd* value : {rangeValue, accuracyValue})
                if (value)
                    value->SetTooltip(impact);
            const double d = Rs - x2;
            // A loss is red and brings its own minus sign from the number; a gain is given its
            // plus sign in the format.
            SetText(rangeValue, d < 0 ? Format("%.2f <COLOR #FF0000>%.2f</COLOR>", x2, d)
                                      : Format("%.2f <COLOR #DCDC78>+%.2f</COLOR>", x2, d));
            const double dAccuracy = Rs > 0 && x2 > 0 ? 100.0 * (As / Rs - x1 / x2) : 0.0;
            SetText(accuracyValue, As - x1 < 0 ? Format("%.0f%% <COLOR #FF0000>%.0f%%</COLOR>", base, dAccuracy)
                                               : Format("%.0f%% <COLOR #DCDC78>+%.0f%%</COLOR>", base, dAccuracy));
        }
        ShowIf(rangeRow, true);
        ShowIf(accuracyRow, true);
    } else {
        if (rangeValue)
            rangeValue->SetTooltip(impact);
        ShowIf(rangeRow, true);
    }

    // 6, 7. Stopping power; the stealth row is never shown.
    if (REC >= 0)
        SetText(Child(stoppingRow, "Stopping"), Format("%.2f", REC));
    ShowIf(stoppingRow, REC >= 0);
    ShowIf(Child(container, "LabelWeaponStealth"), false);

    // 8. Damage per second and per round.
    const double factor = character ? character->GetSkillFactor(12, 0) : 1.0;
    const struct
    {
        CGUIWnd* row;
        const char* name;
        double value;
    } damages[] = {{dpsRow, "Dmg-Sec", DPS}, {dmgRow, "Dmg-Rnd", DMG}};
    for (const auto& damage : damages) {
        // Hidden when the figure is not available, or when there is no soldier to rate it for and
        // plain values were not asked for.
        if (damage.value < 0 || (!character && !plainValues)) {
            ShowIf(damage.row, false);
            continue;
        }
        CGUIWnd* value = Child(damage.row, damage.name);
        if (plainValues || !character) {
            SetText(value, Format("%d", int(damage.value)));
        } else {
            if (value)
                value->SetTooltip(impact);
            // The row shows the plain figure and the soldier's change beside it: 40 with factor
            // 1.25 reads 40 +10. Both are cut to whole numbers separately.
            const double d = factor * damage.value - damage.value;
            SetText(value, d < 0 ? Format("%d <COLOR #FF0000>%d</COLOR>", int(damage.value), int(d))
                                 : Format("%d <COLOR #DCDC78>+%d</COLOR>", int(damage.value), int(d)));
        }
        ShowIf(damage.row, true);
    }

    // 9. Rounds per second.
    if (RPS >= 0)
        SetText(Child(rpsRow, "Rnd-Sec"), Format("%.2f", RPS));
    ShowIf(rpsRow, RPS >= 0);

    // 10. The capacity row and its unload button.
    CGUIWnd* capacity = Find("LabelCapacity");
    if (weapon) {
        const CItem* loaded = weapon->GetLoadedItem();
        // The unload button needs ammunition in the weapon with rounds left. A loaded item that is
        // not ammunition, or is used up, gives nothing to unload.
        ShowIf(Child(capacity, "ButtonUnloadAmmo"), loaded && loaded->IsAmmo() && loaded->GetAmmoState().rounds > 0);
        ShowIf(capacity, true);
    } else {
        ShowIf(capacity, false);
    }
}
