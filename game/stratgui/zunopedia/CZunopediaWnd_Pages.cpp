// The encyclopaedia's eight pages: what each lists under which headers, and the detail area of the
// entry pressed.
#include "game/configdb/core/GameConfigDB.h"
#include "game/equipgui/CEquipPanel.h"
#include "game/globe/bases/CBuildingType.h"
#include "game/items/Equipment.h"
#include "game/strat/scripts/CEventScript.h"
#include "game/strat/scripts/CEventScriptManager.h"
#include "game/strat/core/CGameTime.h"
#include "game/strat/economy/CResearch.h"
#include "game/strat/economy/CStore.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/people/CUnitAttribute.h"
#include "game/strat/scripts/ScriptStage.h"
#include "game/stratgui/base/CBaseManagementWnd.h"
#include "game/stratgui/zunopedia/CZunopediaWnd.h"
#include "game/stratgui/WndDisplayHelpers.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/text/CGUITextModel.h"

#include <cstdio>
#include <cstring>

namespace {

// The key and link button of the four technology kinds.
constexpr const char* TECHNOLOGY_KEYS[4] = {"ID_RESEARCH", "ID_HANDLING", "ID_MANUFACTURING", "ID_FLOORPLANS"};
// Both arrays are indexed by purposeKind, 0 to 3, so their orders must stay the same: kind 2 takes
// ID_MANUFACTURING here and ButtonMfg there.
constexpr const char* LINK_BUTTONS[4] = {"ButtonResearch", "ButtonHandling", "ButtonMfg", "ButtonFloorplan"};

// Gives the key used both for a group header and for the page caption. FillBuildings asks for
// kinds 1 to 4, so the case for kind 5 matters only to ShowBuildingType.
const char* BuildingKindKey(int kind)
{
    switch (kind) {
    case 1: return "ID_FACTORY";
    case 2: return "ID_LABORATORY";
    case 3: return "ID_KNOWLEDGE";
    case 4: return "ID_DEFENSE";
    case 5: return "ID_TRANSPORT";
    default: return "";
    }
}

// The groups of the three item pages: the categories each collects and its header key.
struct ItemGroup
{
    // Entries of these categories go under one header and are sorted together, so their order in
    // this list does not show on the page.
    std::vector<int> categories;
    const char* key;
};

struct ItemPageLayout
{
    // Serves two purposes: the name of the tab page and the key by which FillItemPage finds its
    // layout.
    const char* page;
    const char* entry;
    std::vector<ItemGroup> groups;
};

// Built on the first call and constant afterwards, so FillItemPage can keep a pointer to an
// element. The order of the groups is the order of the headers on the page.
const std::vector<ItemPageLayout>& ItemPages()
{
    static const std::vector<ItemPageLayout> pages = {
        {"Weapons",
         "ItemWeapon",
         {{{14}, "ID_FIREARM"},
          {{6}, "ID_ENERGY"},
          {{13, 11, 10}, "ID_EXPLOSIVE"},
          {{20}, "ID_OTHER"},
          {{0}, "ID_AMMO"},
          {{12}, "ID_EQUIP_WEAPON"}}},
        {"Devices",
         "ItemDevice",
         {{{5}, "ID_DRUGS"}, {{3}, "ID_DETECTION"}, {{1}, "ID_CAMOUFLAGE"}, {{4}, "ID_DRON"}, {{8}, "ID_EQUIP_DRON"}}},
        {"Armours",
         "ItemArmour",
         {{{15}, "ID_HUMAN_DRESS"},
          {{16}, "ID_IMPLANT"},
          {{21}, "ID_PSIDRESS"},
          {{7}, "ID_EQUIP_ARMOUR"},
          {{9}, "ID_EQUIP_IMPLANT"}}},
    };
    return pages;
}

// The races of the units page, in list order (table indices).
constexpr int UNIT_RACES[] = {1, 2, 3, 8, 4, 5, 6};

// Indexed by the attribute number given to GetAttributeBonus, 0 to 5. ATTRIBUTE_ICON_OF must keep
// the same order, or an attribute would get the icon of another.
constexpr const char* ATTRIBUTE_KEYS[6] = {"ID_STRENGTH",  "ID_AGILITY",     "ID_DEXTERITY",
                                          "ID_WILLPOWER", "ID_INTELLIGENCE", "ID_PERCEPTION"};
constexpr const char* ATTRIBUTE_ICON_OF[6] = {"Strength", "Agility", "Dexterity", "Willpower", "Intelligence", "Perception"};

// Turns finished text, such as a number, a store name or a spoken line, into the CLocString that
// captions and list items take, without looking it up as a key.
olk::CLocString Shown(const olk::CWString& text)
{
    olk::CLocString shown("%s");
    shown.SetText(text);
    return shown;
}

olk::CLocString Number(int value)
{
    // Sixteen bytes hold every 32-bit value: the longest, -2147483648, needs eleven characters and
    // the terminator.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return Shown(WidenText(buffer));
}

// Accepts a null control, so callers can pass the result of FindControl directly and a page
// without that label is simply left alone.
void SetText(CGUIWnd* control, const olk::CLocString& text)
{
    if (control)
        control->SetCaption(text, false);
}

// The description list emptied, then one laid-out text item.
void ShowDescription(CZunopediaWnd& window, CGUIListBox* list, const olk::CLocString* text)
{
    if (!list)
        return;
    // Emptied even when text is null, so the description of the entry shown before does not stay.
    list->Clear();
    if (text)
        window.AppendListItem(list, "Text", "Text", *text, 0);
    list->ResetScroll();
}

} // namespace

// ---- Technologies --------------------------------------------------------------------------------

void CZunopediaWnd::FillTechnologies()
{
    CGUIListBox* list = GetItemList("Technologies");
    // Clears the detail area before the list is refilled. If no earlier selection is restored at
    // the end, the page is left without the details of an entry that may no longer be listed.
    ShowTechnology(-1);
    if (!list)
        return;
    BeginListFill(list);
    CResearch* research = m_game ? m_game->GetResearch() : nullptr;
    // Without research the loop does not run, but the fill begun above is still closed below.
    for (int kind = 0; kind < 4 && research; ++kind) {
        std::vector<SNamedIndex> pairs;
        for (size_t i = 0; i < research->technologies.size(); ++i)
            if (research->technologies[i].purposeKind == kind)
                pairs.push_back({int(i), research->technologies[i].GetNameText()});
        // Sorting moves the pairs, but each keeps its index into research->technologies, which is
        // what the entries carry.
        SortNamedIndices(pairs.begin(), pairs.end());
        AddTechnologyGroup(list, pairs, TECHNOLOGY_KEYS[kind]);
    }
    EndListFillAndRestore(list, true);
}

// Adds the header together with the first technology that passes the checks, so a group with no
// visible technology gets no header. Needs m_game and its research, which FillTechnologies has
// checked before it calls.
void CZunopediaWnd::AddTechnologyGroup(CGUIListBox* list, const std::vector<SNamedIndex>& pairs, const char* key)
{
    CResearch* research = m_game->GetResearch();
    bool header = false;
    for (const SNamedIndex& pair : pairs) {
        CTechnology& technology = research->technologies[size_t(pair.index)];
        if (!technology.IsTemplateVisible() || !technology.IsVisible())
            continue;
        if (!header)
            AddGroupHeader(list, Translated(key)), header = true;
        // The data is the index into research->technologies, not the place in the sorted list,
        // because OnTechnologyPressed passes the entry's tag straight to ShowTechnology.
        AddEntry(list, "ItemTechnology", technology.GetNameText(), pair.index);
    }
}

// Fills the whole detail area for an index into research->technologies. Any invalid index, such as
// the -1 from FillTechnologies, clears the area and hides its panels.
void CZunopediaWnd::ShowTechnology(int index)
{
    CGUIWnd* page = GetPage("Technologies");
    if (!page)
        return;
    CResearch* research = m_game ? m_game->GetResearch() : nullptr;
    // This list holds the item prerequisites of the technology shown; it is not the page's list of
    // entries.
    CGUIListBox* items = dynamic_cast<CGUIListBox*>(FindControl(page, "SelectboxItems"));
    CGUIListBox* description = GetDescriptionList(page);
    CGUIWnd* parameters = FindControl(page, "PanelParameters");
    CGUIWnd* tree = FindControl(page, "ContainerTree");
    if (!research || !research->technologies.IsValidIndex(index)) {
        SetText(FindControl(page, "LabelName"), olk::CLocString());
        ShowIf(parameters, false);
        ShowIf(tree, false);
        if (description)
            description->Clear();
        if (items)
            items->Clear();
        page->SetCaption(olk::CLocString(), false);
        return;
    }
    CTechnology& technology = research->technologies[size_t(index)];
    const int kind = technology.purposeKind;
    // A kind outside 0 to 3 gives an empty caption instead of reading past TECHNOLOGY_KEYS.
    const olk::CLocString kindText = kind >= 0 && kind < 4 ? Translated(TECHNOLOGY_KEYS[kind]) : olk::CLocString();
    page->SetCaption(kindText, false);
    SetText(FindControl(page, "LabelName"), technology.GetNameText());
    SetText(FindControl(page, "LabelTechSelected"), technology.GetNameText());

    if (parameters) {
        const CBuildingTypes* types = m_game->GetBuildingTypes();
        const CBuildingType* lab = types ? types->GetAt(technology.buildingTypeIndex) : nullptr;
        // The label shows both the name and the icon of the building type. Both are emptied when
        // there is none, so those of the previous technology do not stay.
        if (CGUIWnd* label = FindControl(parameters, "LabelLab")) {
            label->SetCaption(lab ? lab->localisedName : olk::CLocString(), false);
            label->SetModel(lab ? lab->icon.c_str() : "");
        }
        olk::CLocString duration;
        FormatDuration(technology.researchTime, duration, true);
        SetText(FindControl(parameters, "LabelTime"), duration);
        SetText(FindControl(parameters, "LabelType"), kindText);
    }

    // Must come before the loop over the prerequisites, which appends to this list and would
    // otherwise add to the items of the previous technology.
    if (items)
        items->Clear();
    // A finished technology shows its complete text. With a totalCost of 100, a progress of 99
    // still shows the visible text, and 100 shows the complete one.
    ShowDescription(*this, description,
                    technology.progress < technology.totalCost ? &technology.GetVisibleText()
                                                               : &technology.GetCompleteText());

    // Parents: up to five technologies it depends on; item prerequisites go to the items list.
    CGUIWnd* parents = FindControl(page, "ContainerParents");
    // Two counters run here: entry walks the prerequisites, p the link slots. A prerequisite that
    // fills no link moves only entry on, so the slots have no gaps. For an item, technology A, an
    // unlisted record and technology B, the item goes to the list, slot 1 shows A, slot 2 shows B,
    // and slots 3 to 5 are hidden.
    size_t entry = 0;
    for (int p = 1; p <= 5 && parents;) {
        char name[8];
        std::snprintf(name, sizeof name, "%d", p);
        CGUIWnd* link = AsWnd(parents->FindDirectChild(name));
        if (!link)
            break;
        // The prerequisites are used up, so the remaining slots are hidden one by one; they may
        // still show parents of the technology displayed before.
        if (entry >= technology.prerequisites.size()) {
            link->Hide();
            ++p;
            continue;
        }
        const STechPrerequisite& prerequisite = technology.prerequisites[entry++];
        // Leaves p unchanged, as do the other skips below, so the next prerequisite tries the same
        // slot. The loop still ends, because entry has already moved on.
        if (prerequisite.kind != 1 && prerequisite.kind != 2)
            continue;
        if (!research->researchTemplates.IsValidIndex(prerequisite.researchIndex))
            continue;
        const CResearchTemplate& record = research->researchTemplates[size_t(prerequisite.researchIndex)];
        if (!record.listed)
            continue;
        const olk::CLocString shownName = research->PrerequisiteName(prerequisite.researchIndex);
        if (record.kind == 3) {
            if (record.visible == 1 && items)
                AppendListItem(items, "Item", "Item", shownName, 0);
        } else if (record.kind == 1) {
            // researchIndex counts research templates, while a link needs an index into
            // technologies. The template's name connects the two, and a negative result means
            // there is no such technology.
            const int parent = research->technologies.FindByName(record.name.c_str());
            if (parent >= 0 && record.visible == 1 && research->technologies[size_t(parent)].IsVisible()) {
                SetTechnologyLink(link, shownName, parent);
                link->Show();
                ++p;
            }
        }
    }
    if (items)
        items->ResetScroll();

    // Children: up to sixteen visible technologies that depend on it.
    std::vector<int> dependents;
    // Returns indices into research->technologies, the same numbers that the links carry as tags.
    research->FindDependents(index, dependents, true, true);
    CGUIWnd* children = FindControl(page, "ContainerChilds");
    size_t next = 0;
    for (int c = 1; c <= 16 && children; ++c) {
        char name[8];
        std::snprintf(name, sizeof name, "%d", c);
        CGUIWnd* link = AsWnd(children->FindDirectChild(name));
        if (!link)
            break;
        // Invisible dependents are passed over before the slot is decided, so they leave no gap.
        // With dependents 4, 7 and 9 where 7 is invisible, slot 1 shows 4, slot 2 shows 9, and the
        // rest are hidden.
        while (next < dependents.size() && !research->technologies[size_t(dependents[next])].IsVisible())
            ++next;
        if (next >= dependents.size()) {
            link->Hide();
            continue;
        }
        const int child = dependents[next++];
        SetTechnologyLink(link, research->technologies[size_t(child)].GetNameText(), child);
        link->Show();
    }
    // Undoes the hiding done for an invalid index, which each refill of the page causes through
    // ShowTechnology(-1).
    ShowIf(parameters, true);
    ShowIf(tree, true);
}

// A link control holds one button for each technology kind. The button of the matching kind is
// shown and gets the name and the index; the other three are hidden.
void CZunopediaWnd::SetTechnologyLink(CGUIWnd* link, const olk::CLocString& text, int technology)
{
    CResearch* research = m_game ? m_game->GetResearch() : nullptr;
    if (!link || !research)
        return;
    const int kind = research->technologies.IsValidIndex(technology)
                         ? research->technologies[size_t(technology)].purposeKind
                         : -1;
    for (int k = 0; k < 4; ++k)
        ShowIf(FindControl(link, LINK_BUTTONS[k]), k == kind);
    // An invalid technology has kind -1, which leaves all four buttons hidden. The fallback to 1
    // keeps the array index in range.
    CGUIWnd* button = FindControl(link, LINK_BUTTONS[kind >= 0 && kind < 4 ? kind : 1]);
    if (button) {
        button->SetCaption(text, false);
        // The same number that the entries of the page's list carry, so a link and an entry
        // identify a technology in the same way.
        button->SetTag(technology);
    }
}

// The entry's tag is all that is needed to show the technology. A sender for which AsWnd gives
// null is ignored.
void CZunopediaWnd::OnTechnologyPressed(CGUIHierarchyObject* sender)
{
    if (CGUIWnd* entry = AsWnd(sender)) {
        HighlightEntry(entry);
        ShowTechnology(entry->GetTag());
    }
}

// ---- Buildings ---------------------------------------------------------------------------------

void CZunopediaWnd::FillBuildings()
{
    CGUIListBox* list = GetItemList("Buildings");
    // Done before the list is checked, so the detail area is cleared even when the page has no
    // list.
    ShowBuildingType(-1);
    if (!list)
        return;
    BeginListFill(list);
    const CBuildingTypes* types = m_game ? m_game->GetBuildingTypes() : nullptr;
    // Stops at 4, so transport buildings, kind 5, are not listed.
    for (int kind = 1; kind <= 4 && types; ++kind) {
        std::vector<SNamedIndex> pairs;
        for (size_t i = 0; i < types->size(); ++i) {
            const CBuildingType& type = (*types)[i];
            // Types with intrinsic equal to 1 are left out. The index stored with the name is the
            // position in the building types, which ShowBuildingType expects.
            if (type.kind == kind && type.intrinsic != 1)
                pairs.push_back({int(i), type.localisedName});
        }
        SortNamedIndices(pairs.begin(), pairs.end());
        AddBuildingGroup(list, pairs, BuildingKindKey(kind));
    }
    EndListFillAndRestore(list, true);
}

// Lists the types whose unlocking research template is available, with the header added before the
// first of them. Relies on FillBuildings for a valid m_game and building types; pairs is empty
// when they are missing only if nothing else calls it.
void CZunopediaWnd::AddBuildingGroup(CGUIListBox* list, const std::vector<SNamedIndex>& pairs, const char* key)
{
    const CBuildingTypes* types = m_game->GetBuildingTypes();
    CResearch* research = m_game->GetResearch();
    bool header = false;
    for (const SNamedIndex& pair : pairs) {
        const CBuildingType& type = (*types)[size_t(pair.index)];
        // Whether a type is unlocked can only be read from the research templates, so without
        // research nothing is listed.
        if (type.kind == 5 || !research)
            continue;
        // A type whose unlocking template is not found is not listed.
        const int found = research->researchTemplates.FindByName(type._technology_name.c_str());
        if (found < 0 || !research->researchTemplates[size_t(found)].isAvailable)
            continue;
        if (!header)
            AddGroupHeader(list, Translated(key)), header = true;
        AddEntry(list, "ItemBuilding", type.localisedName, pair.index);
    }
}

void CZunopediaWnd::ShowBuildingType(int index)
{
    CGUIWnd* page = GetPage("Buildings");
    if (!page)
        return;
    const CBuildingTypes* types = m_game ? m_game->GetBuildingTypes() : nullptr;
    CGUIWnd* parameters = FindControl(page, "PanelParameters");
    CGUIWnd* thumbnail = FindControl(page, "Thumbnail");
    CGUIListBox* description = GetDescriptionList(page);
    // An index of -1 and missing building types both end in a null type and share the clearing
    // branch below.
    const CBuildingType* type = types ? types->GetAt(index) : nullptr;
    if (!type) {
        SetText(FindControl(page, "LabelName"), olk::CLocString());
        ShowIf(parameters, false);
        ShowIf(thumbnail, false);
        if (description)
            description->Clear();
        page->SetCaption(olk::CLocString(), false);
        if (parameters)
            CBaseManagementWnd::ShowBuildingTypeParameters(nullptr, parameters);
        return;
    }
    const olk::CLocString kindText = Translated(BuildingKindKey(type->kind));
    page->SetCaption(kindText, false);
    SetText(FindControl(page, "LabelName"), type->localisedName);
    if (parameters) {
        SetText(FindControl(parameters, "LabelType"), kindText);
        if (CGUIWnd* icon = FindControl(parameters, "Icon"))
            icon->SetModel(type->icon.c_str());
        olk::CLocString duration;
        FormatDuration(type->buildDays, duration, false);
        SetText(FindControl(parameters, "LabelTime"), duration);
        SetText(FindControl(parameters, "LabelHuman"), Number(type->cost_hum));
        SetText(FindControl(parameters, "LabelCyber"), Number(type->cost_cyb));
        SetText(FindControl(parameters, "LabelPsi"), Number(type->cost_psi));
    }
    if (thumbnail)
        thumbnail->SetModel(type->thumbnail.c_str());
    ShowDescription(*this, description, &type->localisedDescription);
    ShowIf(parameters, true);
    ShowIf(thumbnail, true);
    // Runs after the labels set above and on the same panel, so where both touch a control, the
    // values from CBaseManagementWnd stand.
    if (parameters)
        CBaseManagementWnd::ShowBuildingTypeParameters(type, parameters);
}

void CZunopediaWnd::OnBuildingPressed(CGUIHierarchyObject* sender)
{
    if (CGUIWnd* entry = AsWnd(sender)) {
        HighlightEntry(entry);
        ShowBuildingType(entry->GetTag());
    }
}

// ---- Weapons, devices, armours ---------------------------------------------------------------------

void CZunopediaWnd::FillItemPage(const char* page)
{
    // Stays null for a page name that is not in ItemPages. The details are then still cleared, but
    // the list is left as it is.
    const ItemPageLayout* layout = nullptr;
    for (const ItemPageLayout& candidate : ItemPages())
        if (std::strcmp(candidate.page, page) == 0)
            layout = &candidate;
    CGUIListBox* list = GetItemList(page);
    ShowItem(page, -1);
    if (!layout || !list)
        return;
    BeginListFill(list);
    for (const ItemGroup& group : layout->groups) {
        std::vector<SNamedIndex> pairs;
        if (m_game) {
            std::vector<std::pair<int, olk::CWString>> collected;
            // One vector gathers the results of all categories of the group. For ID_EXPLOSIVE,
            // categories 13, 11 and 10 are read in turn and then sorted as one list by name.
            for (size_t c = 0; c < group.categories.size(); ++c)
                m_game->store.ListByCategory(collected, group.categories[c], c == 0, false);
            for (const auto& [index, name] : collected)
                pairs.push_back({index, Shown(name)});
        }
        SortNamedIndices(pairs.begin(), pairs.end());
        AddItemGroup(list, pairs, layout->entry, group.key);
    }
    EndListFillAndRestore(list, true);
}

void CZunopediaWnd::AddItemGroup(CGUIListBox* list, const std::vector<SNamedIndex>& pairs, const char* entryName,
                                 const char* key)
{
    CResearch* research = m_game->GetResearch();
    bool header = false;
    for (const SNamedIndex& pair : pairs) {
        // pair.index is a position in store.items. A slot can be empty, and an item without a
        // record is skipped as well.
        const CStoreItem* item = m_game->store.items[size_t(pair.index)].get();
        const Equipment* record = item ? item->GetRecord() : nullptr;
        if (!record)
            continue;
        // An item is known once it has been stored; failing that, it is known when the research
        // template named by useTech is available. A name that is not found leaves it unknown.
        bool known = record->wasStored;
        if (!known && research) {
            const int found = research->researchTemplates.FindByName(record->useTech.c_str());
            known = found >= 0 && research->researchTemplates[size_t(found)].isAvailable;
        }
        // A receptacle that has items attached is left out; one without attachments is listed like
        // any other item.
        if (!known || (item->IsReceptacle() && item->HasAttachedItems()))
            continue;
        if (!header)
            AddGroupHeader(list, Translated(key)), header = true;
        // The data is the store index, which ItemPressed reads back as the tag and gives to
        // ShowItem.
        AddEntry(list, entryName, item->GetName(), pair.index);
    }
}

// Shared by the weapons, devices and armours pages, which use the same control names. storeIndex
// is a position in store.items.
void CZunopediaWnd::ShowItem(const char* pageName, int storeIndex)
{
    CGUIWnd* page = GetPage(pageName);
    if (!page)
        return;
    CGUIWnd* chars = FindControl(page, "ItemChars");
    CGUIListBox* description = GetDescriptionList(page);
    // An index of -1, one past the end and an empty slot all give a null item, so the check of the
    // record below is the one place where the page is cleared.
    const CStoreItem* item = m_game && storeIndex >= 0 && size_t(storeIndex) < m_game->store.items.size()
                                 ? m_game->store.items[size_t(storeIndex)].get()
                                 : nullptr;
    const Equipment* record = item ? item->GetRecord() : nullptr;
    if (!record) {
        // The model view keeps the model it showed.
        SetText(FindControl(page, "LabelName"), olk::CLocString());
        ShowIf(chars, false);
        if (description)
            description->Clear();
        page->SetCaption(olk::CLocString(), false);
        return;
    }
    // The page itself may be the equipment panel. If it is not, the name, description and model
    // are still shown, without the panel's part.
    auto* panel = dynamic_cast<CEquipPanel*>(page);
    if (panel)
        panel->SetEquipment(&m_game->equipment, true);
    olk::CAString key;
    CategoryTextKey(record->category, key);
    page->SetCaption(Translated(key.c_str()), false);
    SetText(FindControl(page, "LabelName"), item->GetName());
    // The store keeps ownership of the item. The const_cast is there only to fit the parameter
    // type of ShowItems.
    if (panel)
        panel->ShowItems(const_cast<CStoreItem*>(item), nullptr, false);
    ShowDescription(*this, description, &record->shortDescriptionText);
    if (CGUIWnd* view = FindControl(page, "ViewModel"))
        view->SetModel(record->glossModel.c_str());
    ShowIf(chars, true);
}

// A store index does not tell which page it was pressed on, so each of the three handlers adds the
// name of its own page.
void CZunopediaWnd::ItemPressed(const char* page, CGUIHierarchyObject* sender)
{
    if (CGUIWnd* entry = AsWnd(sender)) {
        HighlightEntry(entry);
        ShowItem(page, entry->GetTag());
    }
}

void CZunopediaWnd::OnWeaponPressed(CGUIHierarchyObject* sender)
{
    ItemPressed("Weapons", sender);
}

void CZunopediaWnd::OnDevicePressed(CGUIHierarchyObject* sender)
{
    ItemPressed("Devices", sender);
}

void CZunopediaWnd::OnArmourPressed(CGUIHierarchyObject* sender)
{
    ItemPressed("Armours", sender);
}

// ---- Units -------------------------------------------------------------------------------------

void CZunopediaWnd::FillUnits()
{
    CGUIListBox* list = GetItemList("Units");
    ShowSubRace(-1);
    if (!list)
        return;
    BeginListFill(list);
    if (const CGameConfigDB* db = g_GameConfigDB) {
        // UNIT_RACES holds positions in the race table, while sub-races refer to their race by
        // raceCode, so the record has to be read first to get the code.
        for (int race : UNIT_RACES) {
            const CRaceRecord* record = db->raceTable.GetAt(race);
            if (!record)
                continue;
            std::vector<int> subRaces;
            db->subRaceTable.CollectByRace(record->raceCode, subRaces, true);
            AddSubRaceGroup(list, subRaces);
        }
    }
    EndListFillAndRestore(list, true);
}

// Lists the sub-races of one race whose technology is finished. Uses the config database without a
// check, because FillUnits calls it only when there is one.
void CZunopediaWnd::AddSubRaceGroup(CGUIListBox* list, const std::vector<int>& subRaces)
{
    const CGameConfigDB* db = g_GameConfigDB;
    CResearch* research = m_game ? m_game->GetResearch() : nullptr;
    bool header = false;
    for (int index : subRaces) {
        const CSubRaceRecord& subRace = db->subRaceTable.GetAt(index);
        // Missing research, or a name that matches no technology, gives -1, and the sub-race is
        // not listed.
        const int technology = research ? research->technologies.FindByName(subRace.technologyName.c_str()) : -1;
        if (technology < 0)
            continue;
        const CTechnology& done = research->technologies[size_t(technology)];
        // Progress equal to the total cost counts as finished: 100 of 100 is listed, 99 of 100 is
        // not.
        if (done.progress < done.totalCost)
            continue;
        if (!header) {
            // The header shows the race's own name instead of a translated key. The race is found
            // from the raceCode of the first sub-race that is listed.
            const CRaceRecord* race = db->raceTable.GetAt(db->raceTable.FindById(subRace.raceCode));
            AddGroupHeader(list, race ? race->nameText : olk::CLocString());
            header = true;
        }
        AddEntry(list, "ItemSubRace", subRace.nameText, index);
    }
}

void CZunopediaWnd::ShowSubRace(int index)
{
    CGUIWnd* page = GetPage("Units");
    if (!page)
        return;
    const CGameConfigDB* db = g_GameConfigDB;
    CGUIWnd* armour = FindControl(page, "ContainerArmor");
    CGUIWnd* view = FindControl(page, "ViewModel");
    CGUIListBox* description = GetDescriptionList(page);
    // Checked here because GetAt on this table gives a reference, so there would be no null result
    // to test afterwards.
    if (!db || index < 0 || index >= db->subRaceTable.Count()) {
        SetText(FindControl(page, "LabelName"), olk::CLocString());
        for (CGUIWnd* control : {armour, FindControl(page, "ContainerAttack"), FindControl(page, "ContainerAttack2"), view})
            ShowIf(control, false);
        if (description)
            description->Clear();
        page->SetCaption(olk::CLocString(), false);
        return;
    }
    auto* panel = dynamic_cast<CEquipPanel*>(page);
    if (panel && m_game)
        panel->SetEquipment(&m_game->equipment, true);
    const CSubRaceRecord& subRace = db->subRaceTable.GetAt(index);
    const CRaceRecord* race = db->raceTable.GetAt(db->raceTable.FindById(subRace.raceCode));
    page->SetCaption(race ? race->nameText : olk::CLocString(), false);
    SetText(FindControl(page, "LabelName"), subRace.nameText);
    if (view)
        view->SetModel(subRace.glossModel.c_str());
    ShowDescription(*this, description, &subRace.descriptionText);
    // Stays null when the sub-race has no base armour or its index is outside the equipment table,
    // and the panel is then not given a record.
    const Equipment* baseArmour = subRace.baseArmourIndex >= 0 && subRace.baseArmourIndex < db->equipmentTable.Count()
                                      ? &db->equipmentTable.Records()[size_t(subRace.baseArmourIndex)]
                                      : nullptr;
    if (panel && baseArmour)
        panel->ShowRecordArmour(baseArmour);
    ShowIf(armour, subRace.baseArmourIndex >= 0);
    // Both attack containers are hidden for every sub-race; this page shows only the armour part
    // of the panel.
    ShowIf(FindControl(page, "ContainerAttack"), false);
    ShowIf(FindControl(page, "ContainerAttack2"), false);
    ShowIf(view, true);
}

void CZunopediaWnd::OnSubRacePressed(CGUIHierarchyObject* sender)
{
    if (CGUIWnd* entry = AsWnd(sender)) {
        HighlightEntry(entry);
        ShowSubRace(entry->GetTag());
    }
}

// ---- Trainings ---------------------------------------------------------------------------------

void CZunopediaWnd::FillTrainings()
{
    CGUIListBox* list = GetItemList("Trainings");
    // ShowTraining runs a list fill of its own on ListboxAbilities. The window keeps the state of
    // one fill at a time, so this call must be finished before BeginListFill below.
    ShowTraining(-1);
    if (!list)
        return;
    BeginListFill(list);
    // Both groups go into one list during one fill. Training entries carry an id and ability
    // entries a table position, so the same number can occur in both; the item names ItemTraining
    // and ItemAbility tell them apart.
    AddTrainingGroup(list, "ID_TRAINING");
    AddAbilityGroup(list, "ID_ABILITY");
    EndListFillAndRestore(list, true);
}

void CZunopediaWnd::AddTrainingGroup(CGUIListBox* list, const char* key)
{
    const CGameConfigDB* db = g_GameConfigDB;
    if (!db)
        return;
    std::vector<SNamedIndex> pairs;
    for (int i = 0; i < db->trainingTable.GetCount(); ++i)
        pairs.push_back({i, db->trainingTable.GetNameById(db->trainingTable.GetKindAt(i))});
    SortNamedIndices(pairs.begin(), pairs.end());
    for (size_t n = 0; n < pairs.size(); ++n) {
        // The pair holds the table position, but the entry carries the id read from it, because
        // ShowTraining takes an id.
        const int id = db->trainingTable.GetKindAt(pairs[n].index);
        // No training is filtered out, so the first pair can bring the header; an empty table
        // gives none.
        if (n == 0)
            AddGroupHeader(list, Translated(key));
        AddEntry(list, "ItemTraining", db->trainingTable.GetNameById(id), id);
    }
}

void CZunopediaWnd::AddAbilityGroup(CGUIListBox* list, const char* key)
{
    const CGameConfigDB* db = g_GameConfigDB;
    if (!db)
        return;
    std::vector<SNamedIndex> pairs;
    for (int i = 0; i < db->abilityTable.GetCount(); ++i)
        pairs.push_back({i, db->abilityTable.GetNameById(db->abilityTable.GetKindAt(i))});
    SortNamedIndices(pairs.begin(), pairs.end());
    bool header = false;
    for (const SNamedIndex& pair : pairs) {
        const int id = db->abilityTable.GetKindAt(pair.index);
        // Ability id 1 is not listed. The test comes before the header, so a table holding nothing
        // else would give no header.
        if (id == 1)
            continue;
        if (!header)
            AddGroupHeader(list, Translated(key)), header = true;
        // Unlike the trainings, the data here is the table position; ShowAbility turns it back
        // into an id with GetKindAt.
        AddEntry(list, "ItemAbility", db->abilityTable.GetNameById(id), pair.index);
    }
}

// Shows what the training requires and gives at levels 1 to 3: for each level a requirement item,
// followed by the abilities of that level.
void CZunopediaWnd::ShowTraining(int id)
{
    CGUIWnd* page = GetPage("Trainings");
    auto* list = dynamic_cast<CGUIListBox*>(FindControl(page, "ListboxAbilities"));
    if (!page || !list)
        return;
    // Ids run from 1 to 12. Others, such as 0 or 13, become -1 and leave the list empty.
    if (id >= 0 && (id < 1 || id > 12))
        id = -1;
    // The container is hidden, but its controls are still used below: each attribute's icon is
    // copied from the model name of the control here.
    ShowIf(FindControl(page, "AttributesIcons"), false);
    BeginListFill(list);
    const CGameConfigDB* db = g_GameConfigDB;
    if (id >= 0 && db) {
        page->SetCaption(db->trainingTable.GetNameById(id), false);
        CGUIWnd* icons = FindControl(page, "AttributesIcons");
        for (int level = 1; level <= 3; ++level) {
            CGUIWnd* requirement = AddBlankListItem(list, "Requirement", "Requirement", 0, false);
            if (!requirement)
                continue;
            char key[32];
            std::snprintf(key, sizeof key, "ID_CAPTION_LEVEL_%d", level);
            requirement->SetCaption(Translated(key), false);
            // Counts the attribute slots used; up to three positive bonuses take them in attribute
            // order. For bonuses 0, 2, 0, 1, 0, 0, Attribute1 shows agility with 2, Attribute2
            // shows willpower with 1, and Attribute3 is hidden.
            int slot = 0;
            for (int attribute = 0; attribute < 6; ++attribute) {
                const int value = db->trainLevelTable.GetAttributeBonus(id, level, attribute);
                if (value <= 0 || slot >= 3)
                    continue;
                char name[16];
                std::snprintf(name, sizeof name, "%s%d", "Attribute", slot + 1);
                if (CGUIWnd* control = FindControl(requirement, name)) {
                    SetText(FindControl(control, "Value"), FormatSkillLevelText(value));
                    control->SetCaption(Translated(ATTRIBUTE_KEYS[attribute]), false);
                    CGUIWnd* source = FindControl(icons, ATTRIBUTE_ICON_OF[attribute]);
                    if (CGUIWnd* icon = FindControl(control, "Icon"); icon && source)
                        icon->SetModel(source->GetModelName().c_str());
                    control->Show();
                }
                ++slot;
            }
            // List items are reused between fills, so an unused slot may still show an attribute
            // of another training and has to be hidden.
            for (int s = slot + 1; s <= 3; ++s) {
                char name[16];
                std::snprintf(name, sizeof name, "%s%d", "Attribute", s);
                ShowIf(FindControl(requirement, name), false);
            }
            for (int n = 0; n < db->trainAbilTable.CountAbilities(id, level); ++n)
                AddAbilityEntry(list, db->trainAbilTable.GetAbility(id, level, n));
        }
    }
    EndListFill(list);
}

// Uses the same list as ShowTraining, so a single ability entry replaces the levels of the
// training shown before. position counts rows of the ability table.
void CZunopediaWnd::ShowAbility(int position)
{
    CGUIWnd* page = GetPage("Trainings");
    auto* list = dynamic_cast<CGUIListBox*>(FindControl(page, "ListboxAbilities"));
    if (!page || !list)
        return;
    const CGameConfigDB* db = g_GameConfigDB;
    // A missing database or a position past the end becomes -1, and the list is then filled with
    // nothing.
    if (!db || position >= db->abilityTable.GetCount())
        position = -1;
    page->SetCaption(Translated("ID_ABILITY"), false);
    BeginListFill(list);
    if (position >= 0)
        AddAbilityEntry(list, db->abilityTable.GetKindAt(position));
    EndListFill(list);
}

// Adds one item to a fill that is already running, so it must be called between BeginListFill and
// EndListFill of the same list, as ShowTraining and ShowAbility do.
void CZunopediaWnd::AddAbilityEntry(CGUIListBox* list, int abilityId)
{
    const CGameConfigDB* db = g_GameConfigDB;
    CGUIWnd* entry = AddBlankListItem(list, "Item", "Item", 0, false);
    if (!entry || !db)
        return;
    SetText(FindControl(entry, "LabelName"), db->abilityTable.GetNameById(abilityId));
    // The description grows by every line beyond its first; its base height is kept in its data so
    // that reusing the item does not add up.
    if (CGUIWnd* description = FindControl(entry, "Description")) {
        CGUITextModel* model = description->GetTextModel();
        int oneLine = 0, full = 0;
        // A single letter is laid out first to measure the height of one line in this control; the
        // real text replaces it right after.
        description->SetCaption(Shown(u"A"), false);
        if (model)
            model->Rebuild(), oneLine = model->GetHeight();
        description->SetCaption(db->abilityTable.GetDescriptionById(abilityId), false);
        if (model)
            model->Rebuild(), full = model->GetHeight();
        // A tag of 0 means the base height has not been recorded yet. It must be taken before the
        // height is changed below.
        if (description->GetTag() == 0)
            description->SetTag(description->GetHeight());
        const int base = description->GetTag();
        const int present = description->GetHeight();
        // With a base of 20, one line of 14 and a full text of 42, the description becomes 48 high
        // and the entry grows by 28. If the item is reused for a text of one line, the description
        // returns to 20 and the entry shrinks by 28.
        const int grown = base + (full - oneLine);
        description->SetHeight(grown);
        description->SetModelSize(grown);
        entry->SetHeight(entry->GetHeight() + (grown - present));
    }
    const int trainings = db->trainAbilTable.CountTrainings(abilityId);
    // Icon1 to Icon4 stand for the first four trainings that give the ability, so s - 1 is the
    // position asked for. Icons beyond the count are hidden, since a reused item may still show
    // them.
    for (int s = 1; s <= 4; ++s) {
        char name[16];
        std::snprintf(name, sizeof name, "%s%d", "Icon", s);
        CGUIWnd* icon = FindControl(entry, name);
        if (!icon)
            continue;
        if (s > trainings) {
            icon->Hide();
            continue;
        }
        const int training = db->trainAbilTable.GetTraining(abilityId, s - 1);
        const int level = db->trainAbilTable.GetLevel(abilityId, s - 1);
        icon->SetModel(db->trainLevelTable.GetIconName(training, level).c_str());
        icon->SetTooltip(db->trainLevelTable.BuildTrainingTip(training, level));
        // The training id, the same number that the ItemTraining entries carry.
        icon->SetTag(training);
        icon->Show();
    }
}

void CZunopediaWnd::OnTrainingPressed(CGUIHierarchyObject* sender)
{
    if (CGUIWnd* entry = AsWnd(sender)) {
        HighlightEntry(entry);
        ShowTraining(entry->GetTag());
    }
}

// The tag of an ability entry is its table position, so it must go to ShowAbility and not to
// ShowTraining, which would read it as an id.
void CZunopediaWnd::OnAbilityPressed(CGUIHierarchyObject* sender)
{
    if (CGUIWnd* entry = AsWnd(sender)) {
        HighlightEntry(entry);
        ShowAbility(entry->GetTag());
    }
}

// ---- Event log ---------------------------------------------------------------------------------

namespace {

// The script of a logged event, or -1.
int ScriptOfEvent(CStratGame* game, int eventId)
{
    CEventScriptManager* scripts = game ? game->eventScriptManager.get() : nullptr;
    // Without a game or a script manager the answer is also -1, so callers handle that case like
    // an event that has no script.
    return scripts ? scripts->FindByEventIndex(eventId) : -1;
}

olk::CLocString EventDate(int time)
{
    olk::CLocString date;
    FormatGameSeconds(time, date);
    return date;
}

} // namespace

void CZunopediaWnd::FillEventLog()
{
    CGUIListBox* list = GetItemList("EventLog");
    // ShowEvent fills the description list with a fill of its own, so it has to be finished before
    // the fill of the event list begins.
    ShowEvent(-1);
    if (!list)
        return;
    BeginListFill(list);
    AddEventGroup(list, "ID_EVENT");
    EndListFillAndRestore(list, true);
}

void CZunopediaWnd::AddEventGroup(CGUIListBox* list, const char* key)
{
    if (!m_game)
        return;
    // The entries carry positions in this collected list. ShowEvent collects the events again and
    // uses the same position, so both calls must see the events in the same order.
    const std::vector<CStratEventList::PassedEvent> events = m_game->stratEventList.CollectPassedEvents();
    bool header = false;
    for (size_t position = 0; position < events.size(); ++position) {
        // Events without a script are skipped, but their positions still count: if the second of
        // three has none, the entries carry 0 and 2.
        if (ScriptOfEvent(m_game, events[position].nameEventId) < 0)
            continue;
        if (!header)
            AddGroupHeader(list, Translated(key)), header = true;
        AddEntry(list, "ItemEvent", EventDate(events[position].execGeoTime), int(position));
    }
}

void CZunopediaWnd::ShowEvent(int position)
{
    CGUIWnd* page = GetPage("EventLog");
    CGUIListBox* description = GetDescriptionList(page);
    if (!page || !description)
        return;
    std::vector<CStratEventList::PassedEvent> events;
    if (m_game)
        events = m_game->stratEventList.CollectPassedEvents();
    // Tested before the event is read, so -1 or a position past the end does not index the vector.
    const bool valid = position >= 0 && size_t(position) < events.size();
    const int script = valid ? ScriptOfEvent(m_game, events[size_t(position)].nameEventId) : -1;
    BeginListFill(description);
    // Covers both an invalid position and an event without a script; the description then gets no
    // items.
    if (script < 0) {
        SetText(FindControl(page, "LabelName"), olk::CLocString());
    } else {
        page->SetCaption(Translated("ID_EVENT"), false);
        SetText(FindControl(page, "LabelName"), EventDate(events[size_t(position)].execGeoTime));
        // Needs no null check: ScriptOfEvent gives 0 or more only when the manager exists.
        CEventScriptManager* scripts = m_game->eventScriptManager.get();
        std::vector<CEventScript::TranscriptLine> lines;
        scripts->GetEntries()[size_t(script)].eventScript.Transcript(lines);
        for (const CEventScript::TranscriptLine& line : lines) {
            // Each transcript line becomes two items made from the same template, the speaker
            // under the item name Name and the speech under Text.
            AddListItem(description, "Text", "Name", Shown(WidenText(line.speaker.c_str())), 0, true);
            olk::CWString text;
            int sound = 0;
            // A line the stage does not know is shown by its voice key, so the transcript keeps
            // its place for it.
            if (!scripts->GetStage().LookUpLine(line.voice.c_str(), text, sound))
                text = WidenText(line.voice.c_str());
            // The extra 15 goes to the speech and not to the speaker's item, so the space falls
            // between one speech and the next speaker.
            if (CGUIWnd* item = AddListItem(description, "Text", "Text", Shown(text), 0, true))
                item->SetHeight(item->GetHeight() + 15);
        }
    }
    EndListFill(description);
}

void CZunopediaWnd::OnEventPressed(CGUIHierarchyObject* sender)
{
    if (CGUIWnd* entry = AsWnd(sender)) {
        HighlightEntry(entry);
        ShowEvent(entry->GetTag());
    }
}
