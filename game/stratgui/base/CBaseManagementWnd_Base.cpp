// The base page of the base management window: one base at a time with its buildings, the building
// types the player may build in four house-type lists, the picked slot of the 3D base view, and
// building and demolishing. The globe owns bases, slots, types and resources; the page selects,
// shows and asks.

#include "game/globe/bases/CBase.h"
#include "game/globe/bases/CBuildingType.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/globe/world/GeoConfigTables.h"
#include "game/globe/geosphere/SubTerritory.h"
#include "game/strat/economy/CResearch.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/core/StratServices.h"
#include "game/stratgui/base/CBaseManagementWnd.h"
#include "game/stratgui/base/CBaseViewPanel.h"
#include "game/stratgui/WndDisplayHelpers.h"
#include "libvorrel/gui/controls/CGUIProgressBar.h"
#include "libvorrel/gui/controls/CGUITabSheet.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cstdio>

namespace {

// Indexed directly by house type, 1 to 4. Entry 0 is null because no house type has that number,
// and GetHouseTypeList turns it away before indexing. Knowledge is 3 and Defense is 4 here, the
// reverse of the tab order.
constexpr const char* HOUSE_TYPE_LISTS[5] = {nullptr, "Factories", "Labs", "Knowledge", "Defense"};

// A null parent gives null, so lookups can be nested and tested once at the end, as
// ShowBuildingTypeDetails does for ListboxInfo inside ContainerInfo.
CGUIWnd* ChildOf(CGUIHierarchyObject* parent, const char* name)
{
    return parent ? CGUIWnd::AsWnd(parent->FindChild(name)) : nullptr;
}

// A label that is not in the layout is skipped, so the callers fill whatever is there without
// checking each name.
void SetNumber(CGUIHierarchyObject* parent, const char* name, int value)
{
    if (CGUIWnd* label = ChildOf(parent, name))
        SetNumberLabel(label, value, false);
}

void SetFormatted(CGUIWnd* label, int value)
{
    if (!label)
        return;
    // The longest 32-bit value, -2147483648, takes 11 characters and the terminator, so 16 are
    // enough.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    olk::CLocString caption;
    caption.SetText(WidenText(text));
    label->SetCaption(caption, false);
}

} // namespace

// Looked up again on every call and never kept, so the answer follows the globe's selection. Null
// without a globe or when the selected index has no base; callers must test it.
CBase* CBaseManagementWnd::CurrentBase() const
{
    CGeosphere* globe = GetGlobe();
    return globe ? globe->geoGameStruct.basesList.Get(globe->GetSelectedBase()) : nullptr;
}

bool CBaseManagementWnd::CurrentBaseConnected() const
{
    CGeosphere* globe = GetGlobe();
    const CBase* base = CurrentBase();
    // A non-null base implies a non-null globe, since CurrentBase gives null without one; testing
    // the base is therefore enough.
    const SubTerritory* area = base ? globe->geoGameStruct.geoAreasList.GetArea(base->areaIndex) : nullptr;
    return area && area->conectivityMark;
}

// ---- Opening -------------------------------------------------------------------------------------

void CBaseManagementWnd::RebuildBaseRows()
{
    // The list control may be absent: the rows and building infos are still rebuilt, and only the
    // filling of the control is skipped.
    auto* list = FindChildOfClass<CGUIListBox>("ListboxBases", "CGUIListBox");
    if (list)
        list->Clear();
    m_buildingInfos.clear();
    m_baseRows.clear();
    CGeosphere* globe = GetGlobe();
    if (!globe)
        return;
    CBasesList& bases = globe->geoGameStruct.basesList;
    for (int b = 0; b < bases.Count(); ++b) {
        CBase* base = bases.Get(b);
        if (!IsPlayerBase(base))
            continue;
        SBaseListEntry row;
        // The base's index in the globe's list, not its row: the sort below moves the rows, and
        // later lookups on the globe need the original number.
        row.base = b;
        if (const olk::CLocString* name = base->GetAreaText())
            row.name = *name;
        m_baseRows.push_back(row);
        // Infos are gathered for each player base, in globe order and before the sort.
        // FillBuildingList later picks out those of the selected area.
        AppendBuildingInfos(b, m_buildingInfos);
    }
    // Sorted by shown name; the stable sort keeps bases with equal names in the globe's order.
    std::stable_sort(m_baseRows.begin(), m_baseRows.end(), [](const SBaseListEntry& a, const SBaseListEntry& b) {
        return a.name.GetText().Compare(b.name.GetText().c_str()) < 0;
    });
    if (!list)
        return;
    const CBase* current = CurrentBase();
    const olk::CLocString* currentName = current ? current->GetAreaText() : nullptr;
    for (const SBaseListEntry& row : m_baseRows) {
        CGUIControl* item = list->AddItem("SelectItem", "SelectItem", row.name, true, false, -1);
        if (!item)
            break;
        // The tag carries the globe index through the sorted list; SelectBaseOnGlobe and
        // SelectBaseInList read it back.
        item->SetTag(row.base);
        if (currentName && *currentName == row.name)
            list->SelectItemObject(item, true);
    }
    // With no row selected above, for example when there is no current base, the first row is
    // taken. An empty list stays without a selection.
    if (list->GetSelectedIndex() < 0 && list->GetItemCount() > 0)
        list->SelectItem(0, true);
}

// ---- Base ----------------------------------------------------------------------------------------

void CBaseManagementWnd::OnBaseSelected(CGUIHierarchyObject*)
{
    // The globe must switch first: the steps below ask it for the selected base and would
    // otherwise show the previous one.
    SelectBaseOnGlobe(true);
    CGeosphere* globe = GetGlobe();
    ShowBaseGlobeView(globe ? globe->GetSelectedBase() : -1);
    ShowBaseName();
    // Cleared before ReadSlotSelection, which returns early without a base and would then leave
    // the old base's selection standing. The type choice is not reset here, so a building type
    // picked earlier can carry over to a base with an empty slot.
    m_selection.buildingSelected = m_selection.demolishShown = m_selection.emptySlot = false;
    m_selection.slot = -1;
    m_selection.demolishTip = "";
    ReadSlotSelection();
    FillBuildingList();
    // Does nothing if ReadSlotSelection found a slot already selected on this base.
    SelectFirstEmptySlot();
}

void CBaseManagementWnd::SelectBaseOnGlobe(bool quiet)
{
    CGeosphere* globe = GetGlobe();
    auto* list = FindChildOfClass<CGUIListBox>("ListboxBases", "CGUIListBox");
    CGUIControl* item = list ? list->GetSelectedItem() : nullptr;
    // A row whose tag no longer names a base leaves the globe's selection and camera as they are.
    if (!globe || !item || !globe->geoGameStruct.basesList.Get(item->GetTag()))
        return;
    globe->SelectBase(item->GetTag(), quiet);
    globe->JumpCameraToBase(item->GetTag());
}

// Searches by tag because rows are in name order, so a base index is not a row number. If no row
// carries the base, the selection stays as it was.
void CBaseManagementWnd::SelectBaseInList(int base)
{
    auto* list = FindChildOfClass<CGUIListBox>("ListboxBases", "CGUIListBox");
    if (!list)
        return;
    for (int i = 0; i < list->GetItemCount(); ++i)
        if (CGUIControl* item = list->GetItem(i); item && item->GetTag() == base) {
            list->SelectItem(i, true);
            return;
        }
}

void CBaseManagementWnd::ShowBaseName()
{
    CGUIWnd* label = Control("LabelBMBaseName");
    if (!label)
        return;
    const CBase* base = CurrentBase();
    const olk::CLocString* name = base ? base->GetAreaText() : nullptr;
    // Without a base or an area text the caption is emptied, so the previous name does not linger.
    label->SetCaption(name ? *name : olk::CLocString(), false);
}

void CBaseManagementWnd::ShowBaseGlobeView(int base)
{
    CGUIWnd* view = Control("VisWndGlobe");
    if (!view)
        return;
    CGeosphere* globe = GetGlobe();
    const CBase* record = globe ? globe->geoGameStruct.basesList.Get(base) : nullptr;
    if (!record) {
        view->Hide();
        return;
    }
    const SubTerritory* area = globe->geoGameStruct.geoAreasList.GetArea(record->areaIndex);
    const auto& countries = globe->geoGameStruct.countries.records;
    // The index is checked for a negative value before the cast to an unsigned type and then
    // against the table's size. When it fits no country, the view is still shown with the model it
    // already had.
    if (area && area->countryIndex >= 0 && size_t(area->countryIndex) < countries.size())
        view->SetModel(countries[size_t(area->countryIndex)].map.c_str());
    view->Show();
}

void CBaseManagementWnd::FillBuildingList()
{
    auto* list = FindChildOfClass<CGUIListBox>("ListboxBuildings", "CGUIListBox");
    CGeosphere* globe = GetGlobe();
    if (list) {
        list->Clear();
        // Rows are chosen by the selected area rather than by the base index. With no globe or no
        // area (-1) the list is cleared and left empty.
        const int area = globe ? globe->GetSelectedArea() : -1;
        if (area != -1)
            for (const SBuildingInfo& info : m_buildingInfos) {
                if (info.area != area)
                    continue;
                CGUIControl* item = list->AddItem("SelectItem", "SelectItem", olk::CLocString(), false, false, -1);
                if (!item)
                    break;
                // The key joins base and slot in one number; OnBuildingSelected splits it again to
                // learn which slot was clicked.
                item->SetTag(info.SlotKey());
                if (CGUIWnd* name = ChildOf(item, "LabelName"))
                    name->SetCaption(info.displayName, false);
                // An info carries its type by name, so the icon needs a lookup in the globe's type
                // list; a name that is not found leaves the icon alone.
                if (CGUIWnd* icon = ChildOf(item, "ControlIcon"))
                    if (const CBuildingType* type = TypeOf(globe->geoGameStruct.buildingDataList.FindByName(info.typeName.c_str())))
                        icon->SetModel(type->icon.c_str());
                if (auto* bar = dynamic_cast<CGUIProgressBar*>(ChildOf(item, "Progress"))) {
                    // Only construction and running work show their progress; in other states the
                    // bar is set to 0, whatever the info holds.
                    const bool moving = info.state == SBuildingInfo::IN_CONSTRUCTION || info.state == SBuildingInfo::WORKING;
                    SetProgressWithDuration(moving ? info.progress : 0, bar, 0.0f);
                    SetDurationTooltip(info.remainingTime, bar);
                }
                if (CGUIWnd* status = ChildOf(item, "ControlIconStatus"))
                    SetStatusIcon(status, info.state);
            }
        // Layout and scroll are updated once, after all rows are in, and also when the list was
        // merely cleared.
        list->UpdateLayout();
        list->UpdateScroll();
    }
    // Called even with base -1: ShowSources then hides the income and ShowBaseValues hides its
    // panel, instead of leaving the last base's numbers.
    const int base = globe ? globe->GetSelectedBase() : -1;
    ShowSources(base);
    ShowBaseValues(base);
}

void CBaseManagementWnd::SelectBuildingRow(int slot)
{
    auto* list = FindChildOfClass<CGUIListBox>("ListboxBuildings", "CGUIListBox");
    CGeosphere* globe = GetGlobe();
    if (!list)
        return;
    // A negative slot means no row. UpdateBuildControls relies on this to drop the row selection
    // when an empty slot, the terminal or the port is picked.
    if (slot < 0 || !globe) {
        list->SelectItem(-1, false);
        return;
    }
    // Must be composed the same way as the key that OnBuildingSelected takes apart: slot 5 of base
    // 2 gives 2 * SLOT_KEY_BASE + 5.
    const int key = globe->GetSelectedBase() * SBuildingInfo::SLOT_KEY_BASE + slot;
    const int area = globe->GetSelectedArea();
    // Counts the infos of this area that come before the wanted one, which repeats the filter and
    // order of FillBuildingList and so gives the row. With infos in areas 3, 7, 7 and area 7
    // selected, the third info is row 1. Changing the filter or order in one place means changing
    // it in the other.
    int row = 0;
    for (const SBuildingInfo& info : m_buildingInfos) {
        if (info.SlotKey() == key) {
            if (info.area == area)
                list->SelectItem(row, false);
            return;
        }
        if (info.area == area)
            ++row;
    }
}

void CBaseManagementWnd::ShowSources(int base)
{
    CGUIWnd* sources = Control("ContainerSources");
    CGeosphere* globe = GetGlobe();
    if (!sources || !globe)
        return;
    // The pool does not depend on the base, so it is shown even when the base index is invalid;
    // only the income below needs a real base.
    const CResourcePool& pool = globe->GetResourcePool();
    CGUIWnd* remain = ChildOf(sources, "LabelRemain");
    SetNumber(remain, "ControlHumanSource", pool.human);
    SetNumber(remain, "ControlCyberSource", pool.cyborg);
    SetNumber(remain, "ControlPsionicSource", pool.psionic);
    CGUIWnd* income = ChildOf(sources, "LabelIncome");
    if (!income)
        return;
    if (!globe->geoGameStruct.basesList.Get(base)) {
        income->Hide();
        return;
    }
    // Filled in the order human, cyborg, psionic, and starting from zero.
    int amounts[3] = {0, 0, 0};
    globe->BaseIncome(base, amounts);
    SetNumber(income, "ControlHumanSource", amounts[0]);
    SetNumber(income, "ControlCyberSource", amounts[1]);
    SetNumber(income, "ControlPsionicSource", amounts[2]);
    income->Show();
}

void CBaseManagementWnd::ShowBaseValues(int base)
{
    CGUIWnd* values = Control("ContainerVaules");
    CGeosphere* globe = GetGlobe();
    const CBase* record = globe ? globe->geoGameStruct.basesList.Get(base) : nullptr;
    if (!values)
        return;
    if (!record) {
        values->Hide();
        return;
    }
    SetNumber(values, "LabelKnowledge", record->knowledge);
    CGUIWnd* defence = ChildOf(values, "PanelDefense");
    SetNumber(defence, "LabelDefense", record->defenceStrength);
    SetNumber(defence, "LabelDefenseMax", record->maxDefenceStrength);
    values->Show();
}

// ---- House types ---------------------------------------------------------------------------------

CGUIListBox* CBaseManagementWnd::GetHouseTypeList(int houseType)
{
    // Also catches the 0 that GetHouseType returns when no known page is open, so callers simply
    // get no list.
    if (houseType < 1 || houseType > 4)
        return nullptr;
    return FindChildOfClass<CGUIListBox>(HOUSE_TYPE_LISTS[houseType], "CGUIListBox");
}

int CBaseManagementWnd::GetHouseType()
{
    auto* tabs = FindChildOfClass<CGUITabSheet>("TabsheetHouseTypes", "CGUITabSheet");
    const int page = tabs ? tabs->GetSelectedIndex() : -1;
    // The pages are Factories, Labs, Defense, Knowledge.
    static constexpr int TYPES[4] = {1, 2, 4, 3};
    // Page 2 is Defense and gives type 4, page 3 is Knowledge and gives type 3; the page number
    // plus one would swap the two.
    if (page >= 0 && page < 4)
        return TYPES[page];
    LogNote("%s", UNKNOWN_SHEET);
    return 0;
}

void CBaseManagementWnd::FillHouseTypeList(int houseType)
{
    CGUIListBox* list = GetHouseTypeList(houseType);
    CGeosphere* globe = GetGlobe();
    if (!list)
        return;
    // Remembered as a row position, because Clear removes the items themselves. It is restored at
    // the end only if the refilled list is still long enough.
    const int selected = list->GetSelectedIndex();
    list->Clear();
    if (!globe)
        return;
    const CResearch* research = m_game ? m_game->GetResearch() : nullptr;
    const CBuildingTypes& types = globe->geoGameStruct.buildingDataList;
    for (int t = 0; t < int(types.size()); ++t) {
        // Empty entries, types of another house type and those with intrinsic set to 1 are passed
        // over. A type with no valid technology index depends on no research and is offered at
        // once, as are all remaining types when there is no research object.
        const CBuildingType* type = types.GetAt(t);
        if (!type || type->kind != houseType || type->intrinsic == 1)
            continue;
        // A type whose technology is still being researched is not offered yet.
        if (research && research->technologies.IsValidIndex(type->technologyIndex) &&
            !research->technologies.GetAt(type->technologyIndex).IsResearched())
            continue;
        olk::CLocString caption = type->localisedName;
        CGUIControl* item = list->AddItem("SelectItem", "SelectItem", caption, false, false, -1);
        if (!item)
            break;
        // The tag is the index in the globe's type list, which differs from the row once types are
        // skipped: if type 0 is left out, type 1 sits in row 0 with tag 1.
        item->SetTag(t);
        if (CGUIWnd* icon = ChildOf(item, "ControlIcon"))
            icon->SetModel(type->icon.c_str());
    }
    list->UpdateLayout();
    list->UpdateScroll();
    if (selected >= 0 && selected < list->GetItemCount())
        list->SelectItem(selected, false);
}

// Reads the list of the open tab only. An empty name means nothing is chosen there, and OnBuild
// stops on it.
olk::CAString CBaseManagementWnd::GetSelectedTypeName()
{
    CGUIListBox* list = GetHouseTypeList(GetHouseType());
    CGUIControl* item = list ? list->GetSelectedItem() : nullptr;
    const CBuildingType* type = item ? TypeOf(item->GetTag()) : nullptr;
    return type ? type->name : olk::CAString();
}

// Only the open tab's list is deselected. Dropping the flag makes the preview fall back from the
// chosen type to the building in the picked slot.
void CBaseManagementWnd::ClearHouseTypeSelection()
{
    if (CGUIListBox* list = GetHouseTypeList(GetHouseType()))
        list->SelectItem(-1, false);
    m_selection.typeChoice = false;
}

void CBaseManagementWnd::ShowBuildingTypePreview(CGUIHierarchyObject* item)
{
    // A type choice wins and is read from the item's tag, so the item must then come from a
    // house-type list. Without a choice the selected building's type is used and the item is
    // ignored. With neither, the view and details are cleared.
    const CBuildingType* type = nullptr;
    auto* control = CGUIWnd::AsWnd(item);
    if (m_selection.typeChoice && control)
        type = TypeOf(control->GetTag());
    else if (m_selection.buildingSelected)
        if (CBase* base = CurrentBase())
            type = TypeOf(base->GetSelectedBuildingType());
    if (!type) {
        ClearBuildingView();
        ShowBuildingTypeDetails(-1);
        // This also hides the Build button, so the order of calls matters: when the preview runs
        // after UpdateBuildControls with an empty slot and no type choice, the button that was
        // just shown disappears again.
        SetBuildButtonShown(false);
        return;
    }
    if (CGUIWnd* view = ChildOf(FindSheetControl("SheetBaseManagement"), "ControlViewBuilding"))
        view->SetModel(type->thumbnail.c_str());
    CGeosphere* globe = GetGlobe();
    // The details are asked for by list index, so the type is mapped back to its index through its
    // name.
    ShowBuildingTypeDetails(globe->geoGameStruct.buildingDataList.FindByName(type->name.c_str()));
}

void CBaseManagementWnd::ShowSelectedTypePreview()
{
    CGUIListBox* list = GetHouseTypeList(GetHouseType());
    ShowBuildingTypePreview(list ? list->GetSelectedItem() : nullptr);
}

void CBaseManagementWnd::ClearBuildingView()
{
    if (CGUIWnd* view = ChildOf(FindSheetControl("SheetBaseManagement"), "ControlViewBuilding"))
        view->SetModel(EMPTY_BUILDING_VIEW);
}

// An index without a type, such as the -1 passed by ShowBuildingTypePreview, empties the caption
// and description and hides the cost.
void CBaseManagementWnd::ShowBuildingTypeDetails(int typeIndex)
{
    CGUIWnd* page = FindSheetControl("SheetBaseManagement");
    const CBuildingType* type = TypeOf(typeIndex);
    CGUIWnd* parameters = ChildOf(page, "ControlParametres");
    if (parameters)
        parameters->SetCaption(type ? type->localisedName : olk::CLocString(), false);
    if (CGUIWnd* cost = ChildOf(page, "ContainerBuildCost")) {
        if (type) {
            SetFormatted(ChildOf(cost, "LabelHuman"), type->cost_hum);
            SetFormatted(ChildOf(cost, "LabelCyber"), type->cost_cyb);
            SetFormatted(ChildOf(cost, "LabelPsionic"), type->cost_psi);
        }
        ShowIf(cost, type != nullptr);
    }
    if (auto* info = dynamic_cast<CGUIListBox*>(ChildOf(ChildOf(page, "ContainerInfo"), "ListboxInfo"))) {
        info->Clear();
        // The row grows to the height of its wrapped text but never shrinks below its own height,
        // so a long description is not cut off.
        if (type)
            if (CGUIControl* item = info->AddItem("text", "Item", type->localisedDescription, false, false, -1))
                item->SetHeight(std::max(item->GetHeight(), item->GetTextHeight()));
        info->UpdateLayout();
        info->UpdateScroll();
        // Without this a new description would open at the scroll position of the previous one.
        info->ResetScroll();
    }
    if (parameters)
        ShowBuildingTypeParameters(type, parameters);
}

void CBaseManagementWnd::ShowBuildingTypeParameters(const CBuildingType* type, CGUIWnd* panel)
{
    // Each container is shown only for the kinds it applies to, and its numbers are written only
    // then. With a null type all four are hidden.
    if (CGUIWnd* work = ChildOf(panel, "ContainerWorkCost")) {
        if (type && type->IsLaboratory()) {
            SetFormatted(ChildOf(work, "LabelHuman"), type->prod_hum);
            SetFormatted(ChildOf(work, "LabelCyber"), type->prod_cyb);
            SetFormatted(ChildOf(work, "LabelPsionic"), type->prod_psi);
        }
        ShowIf(work, type && type->IsLaboratory());
    }
    if (CGUIWnd* knowledge = ChildOf(panel, "ContainerKnowledge")) {
        if (type && type->IsKnowledge())
            SetNumber(knowledge, "LabelKnowBuilding", type->add_knowledge);
        ShowIf(knowledge, type && type->IsKnowledge());
    }
    if (CGUIWnd* defence = ChildOf(panel, "ContainerDefense")) {
        if (type && type->IsDefence())
            if (CGUIWnd* kind = ChildOf(defence, "LabelDefType"))
                kind->SetCaption(type->militiaLabel, false);
        ShowIf(defence, type && type->IsDefence());
    }
    // The required knowledge applies to each kind except defence, so this panel can stand beside
    // the laboratory or knowledge one.
    if (CGUIWnd* requirement = ChildOf(panel, "ContainerRequirement")) {
        if (type && !type->IsDefence())
            SetNumber(requirement, "LabelReqKnow", type->req_knowledge);
        ShowIf(requirement, type && !type->IsDefence());
    }
}

// ---- Slots ---------------------------------------------------------------------------------------

void CBaseManagementWnd::SetSlotState(int state, int slot)
{
    // State codes as SelectSlot produces them: 0 nothing, 1 terminal or port, 2 empty slot, 3 a
    // building that may be demolished, 4 one that may not. States 0 and 2 leave typeChoice alone,
    // so a type picked first stays chosen when an empty slot is picked next. Only 3 and 4 keep the
    // slot number.
    SSlotSelection& s = m_selection;
    switch (state) {
    case 0: s.buildingSelected = false, s.emptySlot = false, s.demolishShown = false, s.slot = -1; break;
    case 1: s.buildingSelected = true, s.typeChoice = false, s.emptySlot = false, s.demolishShown = false, s.slot = -1; break;
    case 2: s.buildingSelected = false, s.emptySlot = true, s.demolishShown = false, s.slot = -1; break;
    case 3:
    case 4: s.buildingSelected = true, s.typeChoice = false, s.emptySlot = false, s.demolishShown = true, s.slot = slot; break;
    // An unknown code changes nothing, not even the tip.
    default: return;
    }
    // The tip doubles as the lock: UpdateBuildControls enables the Demolish button only while it
    // is empty.
    s.demolishTip = state == 4 ? "ID_TIP_NOT_DEMOLISH_KNOWLEDGE" : "";
}

int CBaseManagementWnd::SelectSlot(int slot)
{
    CGeosphere* globe = GetGlobe();
    CBase* base = CurrentBase();
    CBuilding* building = base ? BuildingInSlot(*base, slot) : nullptr;
    if (!globe || !base)
        return 0;
    // The slot's own node is preferred and the building's node is the fallback. If neither exists,
    // the base has no scene to pick from and the code below makes the selection on the data alone.
    SceneNode* node = building ? (building->slotNode ? building->slotNode : building->buildingNode) : nullptr;
    // An invalid slot passes a null node on, leaving the globe to decide what picking nothing
    // means.
    if (node || !building)
        return globe->SelectSlotInSelectedBase(node);
    // A base without its view picks by the slot itself, by the same rules.
    if (!CurrentBaseConnected())
        return 0;
    const bool terminalOrPort = slot == SBuildingInfo::TERMINAL_SLOT || slot == SBuildingInfo::PORT_SLOT;
    // Tested before any mark is touched, so clicking an unbuilt terminal or port keeps the earlier
    // selection.
    if (terminalOrPort && !building->IsOccupied())
        return 0;
    // The mark can sit on a slot, the terminal or the port, so all three are cleared before the
    // new one is set; otherwise two would appear selected. The refresh flag is raised on the old
    // and the new one alike, ahead of the Refresh call.
    for (CBuilding* marked : {base->GetSlot(base->selectedSlot), base->terminal.get(), base->port.get()})
        if (marked && marked->selected) {
            marked->selected = false;
            marked->refresh = true;
        }
    building->selected = true;
    building->refresh = true;
    // The terminal and the port are known only by their own selected flag. ReadSlotSelection
    // therefore looks at those flags before it looks at selectedSlot.
    base->selectedSlot = terminalOrPort ? -1 : slot;
    base->Refresh();
    if (terminalOrPort)
        return 1;
    if (!building->IsOccupied())
        return 2;
    return base->CanRemoveBuilding(building) ? 3 : 4;
}

void CBaseManagementWnd::ReadSlotSelection()
{
    CBase* base = CurrentBase();
    if (!base)
        return;
    // Stays 0 when neither the terminal, the port nor a slot is selected, which clears the
    // selection on the page.
    int state = 0;
    int slot = -1;
    if ((base->terminal && base->terminal->selected) || (base->port && base->port->selected)) {
        state = 1;
    } else if (const CBuilding* building = base->GetSlot(base->selectedSlot)) {
        slot = base->selectedSlot;
        // The knowledge rule is read back as a fresh pick would give it.
        state = !building->IsOccupied() ? 2 : base->CanRemoveBuilding(building) ? 3 : 4;
    }
    SetSlotState(state, slot);
    ShowSelectedTypePreview();
}

void CBaseManagementWnd::SelectFirstEmptySlot()
{
    CBase* base = CurrentBase();
    // An existing slot selection is respected; the search runs only when the base has none.
    if (!base || base->GetSlot(base->selectedSlot))
        return;
    for (int slot = 0; slot < base->GetSlotCount(); ++slot) {
        const CBuilding* building = base->GetSlot(slot);
        // Only ordinary slots qualify, and the first free one ends the search. If all are taken,
        // the selection and the buttons are left as they were.
        if (!building || building->IsOccupied() || building->type != BUILDING_SLOT_ORDINARY)
            continue;
        // SelectSlot marks the slot on the base and returns the resulting state, so the page's
        // flags follow what was really selected, including 0 when the pick is refused.
        SetSlotState(SelectSlot(slot), slot);
        UpdateBuildControls(false);
        ShowSelectedTypePreview();
        return;
    }
}

void CBaseManagementWnd::UpdateBuildControls(bool withSound)
{
    const SSlotSelection& s = m_selection;
    // A base without the connection mark gets neither button, whatever is selected.
    if ((!s.buildingSelected && !s.typeChoice && !s.emptySlot) || !CurrentBaseConnected()) {
        SetDemolishButtonShown(false);
        SetBuildButtonShown(false);
    } else if (s.typeChoice && !s.emptySlot) {
        SetDemolishButtonShown(false);
        SetBuildButtonShown(true);
        SetBuildButtonEnabled(false);
        ShowSelectedTypePreview();
        ClearSlotMark();
    } else if (s.typeChoice) {
        SetDemolishButtonShown(false);
        SetBuildButtonShown(true);
        // Build is enabled only in this branch, where both a type and an empty slot are chosen.
        // With only one of the two the button is shown but disabled.
        SetBuildButtonEnabled(true);
        ShowSelectedTypePreview();
    } else if (s.emptySlot) {
        SetDemolishButtonShown(false);
        SetBuildButtonShown(true);
        SetBuildButtonEnabled(false);
        ClearBuildingView();
    } else {
        // What remains is a selected building. The type lists give up their selection so that the
        // preview and the buttons speak of the building alone.
        ClearHouseTypeSelection();
        if (s.demolishShown) {
            SetDemolishButtonShown(true);
            SetDemolishButtonState(s.demolishTip.IsEmpty(), s.demolishTip.IsEmpty() ? "ID_TIP_DEMOLISH" : s.demolishTip.c_str());
        } else {
            SetDemolishButtonShown(false);
        }
        SetBuildButtonShown(false);
    }
    // Comes after all branches so the list row matches the final state; the slot is -1 unless a
    // building in a numbered slot was picked, and -1 deselects the row.
    SelectBuildingRow(m_selection.slot);
    if (withSound && m_selection.buildingSelected)
        PlaySelectedBuildingSound();
}

void CBaseManagementWnd::ClearSlotMark()
{
    CBase* base = CurrentBase();
    if (!base)
        return;
    // At most one of the three is unmarked, looked for in the same order as in ReadSlotSelection:
    // terminal, port, then the numbered slot.
    CBuilding* marked = nullptr;
    if (base->terminal && base->terminal->selected)
        marked = base->terminal.get();
    else if (base->port && base->port->selected)
        marked = base->port.get();
    else
        marked = base->GetSlot(base->selectedSlot);
    if (marked) {
        marked->selected = false;
        marked->refresh = true;
    }
    base->Refresh();
}

void CBaseManagementWnd::PlaySelectedBuildingSound()
{
    CBase* base = CurrentBase();
    CBuilding* building = base ? base->GetSelectedBuilding() : nullptr;
    const CBuildingType* type = building ? TypeOf(building->buildingDataId) : nullptr;
    if (!type)
        return;
    // The list keeps one loaded sound per type, the finished one.
    PlayInterfaceSound(type->soundHandle);
}

void CBaseManagementWnd::SetBuildButtonShown(bool shown)
{
    ShowIf(Control("ButtonBuild"), shown);
}

void CBaseManagementWnd::SetBuildButtonEnabled(bool enabled)
{
    if (CGUIWnd* button = Control("ButtonBuild")) {
        if (enabled)
            button->Enable();
        else
            button->Disable();
    }
}

void CBaseManagementWnd::SetDemolishButtonShown(bool shown)
{
    ShowIf(Control("ButtonDemolish"), shown);
}

void CBaseManagementWnd::SetDemolishButtonState(bool enabled, const char* tip)
{
    CGUIWnd* button = Control("ButtonDemolish");
    if (!button)
        return;
    if (enabled)
        button->Enable();
    else
        button->Disable();
    button->SetTooltip(Translated(tip));
}

// ---- Handlers ------------------------------------------------------------------------------------

void CBaseManagementWnd::OnBaseViewPick(CGUIHierarchyObject*)
{
    CGeosphere* globe = GetGlobe();
    CBase* base = CurrentBase();
    if (!globe || !m_baseViewPanel)
        return;
    const int state = globe->SelectSlotInSelectedBase(m_baseViewPanel->GetPickedNode());
    // The slot is read after the globe has handled the pick, so it is the new one. SetSlotState
    // uses it only for states 3 and 4.
    SetSlotState(state, base ? base->selectedSlot : -1);
    UpdateBuildControls(true);
    ShowSelectedTypePreview();
}

void CBaseManagementWnd::OnBuildingSelected(CGUIHierarchyObject* item)
{
    auto* control = CGUIWnd::AsWnd(item);
    CGeosphere* globe = GetGlobe();
    if (!control || !globe)
        return;
    const int key = control->GetTag();
    // Splits the key: 2 * SLOT_KEY_BASE + 5 gives base 2 and slot 5. This holds only while slot
    // numbers stay below SLOT_KEY_BASE. A row that belongs to another base becomes slot -1 rather
    // than picking the same slot number in the current base.
    const int slot = key / SBuildingInfo::SLOT_KEY_BASE == globe->GetSelectedBase() ? key % SBuildingInfo::SLOT_KEY_BASE : -1;
    const int state = SelectSlot(slot);
    // Must precede the preview: for an occupied slot it clears typeChoice, and without that the
    // row's tag, a slot key, would be read as a type index.
    SetSlotState(state, slot);
    ShowBuildingTypePreview(item);
    UpdateBuildControls(true);
    // The terminal and the port keep no slot in the selection; their row stays selected all the same.
    if (state == 1)
        SelectBuildingRow(slot);
}

void CBaseManagementWnd::OnHouseTypeChanged(CGUIHierarchyObject*)
{
    // With a building selected, changing tabs brings the preview back to that building. Otherwise
    // a pending type choice now refers to whatever is selected in the newly opened tab.
    if (m_selection.buildingSelected)
        m_selection.typeChoice = false;
    ShowSelectedTypePreview();
}

void CBaseManagementWnd::OnBuildingTypeSelected(CGUIHierarchyObject* item)
{
    // The flags are set one by one rather than through SetSlotState so that emptySlot survives: a
    // type picked after an empty slot then enables Build at once. typeChoice has to be true before
    // the preview call, which otherwise ignores the item.
    m_selection.buildingSelected = false;
    m_selection.demolishShown = false;
    m_selection.typeChoice = true;
    ShowBuildingTypePreview(item);
    UpdateBuildControls(false);
    SelectFirstEmptySlot();
}

void CBaseManagementWnd::ShowGlobeMessage()
{
    // The globe window is hidden while this one is up: its message is shown here.
    if (CGeosphere* globe = GetGlobe())
        ShowRequestedMessage(*globe, GetNameText());
}

void CBaseManagementWnd::OnBuild(CGUIHierarchyObject*)
{
    CGeosphere* globe = GetGlobe();
    const olk::CAString name = GetSelectedTypeName();
    if (!globe || name.IsEmpty())
        return;
    // On refusal the globe's message is shown and the selection stays, so the player can try again
    // with the same type and slot.
    if (!globe->BuildBuilding(name.c_str())) {
        ShowGlobeMessage();
        return;
    }
    // The slot now holds a building, so the flags move from empty slot to occupied one, which
    // replaces Build with Demolish.
    m_selection.demolishShown = true;
    m_selection.buildingSelected = true;
    m_selection.typeChoice = false;
    m_selection.emptySlot = false;
    UpdateBuildControls(false);
    // Infos first, then the list, since FillBuildingList only reads what was collected.
    CollectBuildingInfos();
    FillBuildingList();
}

void CBaseManagementWnd::OnDemolish(CGUIHierarchyObject*)
{
    CGeosphere* globe = GetGlobe();
    CBase* base = CurrentBase();
    CBuilding* building = base ? base->GetSlot(base->selectedSlot) : nullptr;
    if (!globe || !building || !building->IsOccupied())
        return;
    // The knowledge rule holds here too, whatever the buttons showed.
    if (!base->CanRemoveBuilding(building)) {
        SetSlotState(4, base->selectedSlot);
        UpdateBuildControls(false);
        return;
    }
    globe->DemolishSelectedBuilding();
    // Success is read from the slot itself: if it is still occupied, nothing was demolished and
    // the page stays unchanged. The check relies on the slot record outliving the call, with only
    // its content removed.
    if (building->IsOccupied())
        return;
    // The same values state 2 would set, with typeChoice left alone; a type still chosen would
    // enable Build for the freed slot.
    m_selection.demolishShown = false;
    m_selection.buildingSelected = false;
    m_selection.emptySlot = true;
    m_selection.slot = -1;
    UpdateBuildControls(false);
    // Raised only after a demolition that really happened; the early returns above skip it.
    m_researchDirty = m_manufactureDirty = true;
    CollectBuildingInfos();
    FillBuildingList();
}
