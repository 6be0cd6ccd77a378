// The bases overview page of the base management window: every building of every player base in
// one sortable list, the resources with income and upkeep, the track upkeep around the present track
// count and a few statistics.

#include "game/globe/bases/CBase.h"
#include "game/globe/bases/CBuildingType.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/globe/geosphere/GeoTrack.h"
#include "game/globe/geosphere/SubTerritory.h"
#include "game/strat/core/CStratGame.h"
#include "game/stratgui/base/CBaseManagementWnd.h"
#include "game/stratgui/WndDisplayHelpers.h"
#include "libvorrel/gui/controls/CGUIProgressBar.h"
#include "libvorrel/gui/controls/CGUIRadioButton.h"
#include "libvorrel/gui/controls/CGUITabSheet.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// -1, 0 or 1 by the displayed texts, UTF-16 code unit by code unit.
int CompareTexts(const olk::CLocString& a, const olk::CLocString& b)
{
    const int order = a.GetText().Compare(b.GetText().c_str());
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// Uses only operator<, so two values of which neither is less compare as equal and leave the
// decision to the next key.
template <class T>
int CompareValues(T a, T b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

// A null parent gives null, so lookups can be nested and tested once at the end, as
// FillTrackUpkeep does with its container and panel.
CGUIWnd* ChildOf(CGUIHierarchyObject* parent, const char* name)
{
    return parent ? CGUIWnd::AsWnd(parent->FindChild(name)) : nullptr;
}

void SetText(CGUIWnd* control, const olk::CLocString& text)
{
    if (control)
        control->SetCaption(text, false);
}

void SetPlainText(CGUIWnd* control, const char* text)
{
    olk::CLocString caption;
    caption.SetText(WidenText(text));
    SetText(control, caption);
}

// A label that the layout does not have is passed over silently, so a panel may show only some of
// the figures.
void SetNumber(CGUIHierarchyObject* parent, const char* name, int value)
{
    if (CGUIWnd* label = ChildOf(parent, name))
        SetNumberLabel(label, value, false);
}

} // namespace

// Puts the comparisons into keys[] by priority and lets the first one that is not 0 decide; unused
// keys stay 0 and are skipped. Mode and direction are read from this record alone, so both records
// must carry the same ones. For example, in mode 2 with ascending false, house types 3 and 5 give
// the key -1, the result is false, and the building of type 5 comes first.
bool SBuildingInfo::Precedes(const SBuildingInfo& other) const
{
    const int area = CompareTexts(areaName, other.areaName);
    const int display = CompareTexts(displayName, other.displayName);
    int keys[4] = {0, 0, 0, 0};
    switch (sortMode) {
    case 1: keys[0] = display, keys[1] = area; break;
    case 2: keys[0] = CompareValues(houseType, other.houseType), keys[1] = display, keys[2] = area; break;
    case 3: keys[0] = CompareValues(state, other.state), keys[1] = area, keys[2] = display; break;
    case 4: keys[0] = CompareValues(progress, other.progress), keys[1] = display, keys[2] = area; break;
    case 5: keys[0] = CompareValues(remainingTime, other.remainingTime), keys[1] = display, keys[2] = area; break;
    // Mode 0 and any number not listed above sort by area name, then by building name.
    default: keys[0] = area, keys[1] = display; break;
    }
    for (const int key : keys)
        if (key != 0)
            return ascending ? key < 0 : key > 0;
    // The slot key breaks the remaining ties. It is compared as unsigned, so a negative key would
    // rank above the others. Equal keys give false in both directions, which keeps the order
    // strict as std::stable_sort requires.
    const int slotKey = CompareValues(unsigned(SlotKey()), unsigned(other.SlotKey()));
    return ascending ? slotKey < 0 : slotKey > 0;
}

const CBuildingType* CBaseManagementWnd::TypeOf(int index) const
{
    CGeosphere* globe = GetGlobe();
    return globe ? globe->geoGameStruct.buildingDataList.GetAt(index) : nullptr;
}

// A null base is simply not a player base, so callers can pass the result of a list lookup
// directly.
bool CBaseManagementWnd::IsPlayerBase(const CBase* base) const
{
    CGeosphere* globe = GetGlobe();
    return globe && base && base->IsActive() && globe->IsPlayerArea(base->areaIndex);
}

// Ordinary slots are tried first, so TERMINAL_SLOT and PORT_SLOT must lie outside 0 to
// GetSlotCount() - 1, or the building of an ordinary slot would be returned for them. The base
// keeps ownership, and the result may be null for an empty place.
CBuilding* CBaseManagementWnd::BuildingInSlot(CBase& base, int slot)
{
    if (slot >= 0 && slot < base.GetSlotCount())
        return base.GetSlot(slot);
    if (slot == SBuildingInfo::TERMINAL_SLOT)
        return base.terminal.get();
    if (slot == SBuildingInfo::PORT_SLOT)
        return base.port.get();
    return nullptr;
}

// Pairs slot numbers with buildings in the order terminal, numbered slots, port. Terminal and port
// appear only when they exist, but a numbered slot is listed even with a null building, so callers
// have to test the pointer. The pointers stay owned by the base and must not outlive it.
std::vector<std::pair<int, const CBuilding*>> CBaseManagementWnd::SlotBuildings(const CBase& base)
{
    std::vector<std::pair<int, const CBuilding*>> slots;
    if (base.terminal)
        slots.emplace_back(SBuildingInfo::TERMINAL_SLOT, base.terminal.get());
    for (int slot = 0; slot < base.GetSlotCount(); ++slot)
        slots.emplace_back(slot, base.buildingSlots[size_t(slot)].get());
    if (base.port)
        slots.emplace_back(SBuildingInfo::PORT_SLOT, base.port.get());
    return slots;
}

// Adds one record per occupied slot to the end of out and does not clear it, so
// CollectBuildingInfos can gather several bases in one vector.
void CBaseManagementWnd::AppendBuildingInfos(int baseIndex, std::vector<SBuildingInfo>& out) const
{
    CGeosphere* globe = GetGlobe();
    CBase* base = globe ? globe->geoGameStruct.basesList.Get(baseIndex) : nullptr;
    if (!base)
        return;
    const SubTerritory* area = globe->geoGameStruct.geoAreasList.GetArea(base->areaIndex);
    // An area that is not found counts as not connected; the flag goes into the status of each
    // building of the base.
    const bool connected = area && area->conectivityMark;
    const olk::CLocString* areaText = base->GetAreaText();
    for (const auto& [slot, building] : SlotBuildings(*base)) {
        if (!building || !building->IsOccupied())
            continue;
        const CBuildingType* type = TypeOf(building->buildingDataId);
        // Name, icon and house type come from the table, so a building with an unknown type cannot
        // be shown; it is logged and the rest of the base is still listed.
        if (!type) {
            LogNote("base management: base %d slot %d holds building type %d, which is not in the table; not listed\n",
                 baseIndex, slot, building->buildingDataId);
            continue;
        }
        SBuildingInfo info;
        if (areaText)
            info.areaName = *areaText;
        info.area = base->areaIndex;
        info.typeName = type->name;
        info.displayName = type->localisedName;
        info.type = building->buildingDataId;
        info.base = baseIndex;
        info.slot = slot;
        info.inConstruction = building->IsUnderConstruction();
        building->GetStatus(type, connected, info.state, info.progress, info.remainingTime);
        // This must come after GetStatus, which also writes info.state; the construction state
        // replaces whatever it reported, while progress and remaining time are kept for the row.
        if (info.inConstruction)
            info.state = SBuildingInfo::IN_CONSTRUCTION;
        info.houseType = type->kind;
        // Each record carries the sort settings because Precedes reads them from the record and
        // not from the window.
        info.sortMode = m_sortMode;
        info.ascending = m_ascending;
        out.push_back(info);
    }
}

// Clears the records first, so a repeated call does not list buildings twice; without a globe the
// list stays empty. The records come out base by base, and ordering them is left to
// SortBuildingInfos.
void CBaseManagementWnd::CollectBuildingInfos()
{
    m_buildingInfos.clear();
    CGeosphere* globe = GetGlobe();
    if (!globe)
        return;
    CBasesList& bases = globe->geoGameStruct.basesList;
    for (int b = 0; b < bases.Count(); ++b)
        if (IsPlayerBase(bases.Get(b)))
            AppendBuildingInfos(b, m_buildingInfos);
}

// Has to run after any change of mode or direction and before sorting: records with mixed settings
// would compare by different keys and give no consistent order.
void CBaseManagementWnd::SetSortMode()
{
    for (SBuildingInfo& info : m_buildingInfos) {
        info.sortMode = m_sortMode;
        info.ascending = m_ascending;
    }
}

// Stamps the present settings on the records before comparing them. The stable sort leaves records
// that tie on all keys in their former order.
void CBaseManagementWnd::SortBuildingInfos()
{
    SetSortMode();
    std::stable_sort(m_buildingInfos.begin(), m_buildingInfos.end(),
                     [](const SBuildingInfo& a, const SBuildingInfo& b) { return a.Precedes(b); });
}

// Turns a radio position into a sort mode, so position 1 gives mode 2 (house type) and position 2
// gives mode 1 (name). Positions outside 0 to 5, including "nothing selected", give -1.
int CBaseManagementWnd::SortModeOfRadio(int index)
{
    // The radio group lists house type before name.
    static constexpr int MODES[6] = {0, 2, 1, 3, 4, 5};
    return index >= 0 && index < 6 ? MODES[index] : -1;
}

// Sorts the records already collected and refills the page; it does not read the bases again. The
// mode stays as it was when no valid radio position is found.
void CBaseManagementWnd::OnSortBases(CGUIHierarchyObject* sender)
{
    // The class name is checked before the static_cast because the sender can be any object, or
    // null; in those cases the radio group is looked up by name.
    auto* radio = sender && (sender->IsClass("CGUIRadioButton") || sender->IsDerivedFrom("CGUIRadioButton"))
                      ? static_cast<CGUIRadioButton*>(sender)
                      : FindChildOfClass<CGUIRadioButton>("RadiobuttonSortBases", "CGUIRadioButton");
    const int mode = SortModeOfRadio(radio ? radio->GetSelectedIndex() : -1);
    if (mode != -1)
        m_sortMode = mode;
    SortBuildingInfos();
    FillBasesOverview();
}

// Fills out in the order human, cyber, psionic. Zero or fewer tracks cost nothing and are answered
// here without asking the game structure.
void CBaseManagementWnd::TrackUpkeep(int tracks, int out[3])
{
    if (tracks <= 0) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    GeoGameStructItems::GetTrackUpkeep(tracks, out);
}

// Only tracks in the state TRACK_WORKING count. FillResources and FillTrackUpkeep both use this
// number, so the two panels agree.
int CBaseManagementWnd::CountBuiltTracks() const
{
    CGeosphere* globe = GetGlobe();
    if (!globe)
        return 0;
    int built = 0;
    for (const GeoTrack& track : globe->geoGameStruct.geoTracksList)
        if (track.trackState == TRACK_WORKING)
            ++built;
    return built;
}

// Works in two passes: the areas give bases, connections and territories, then the slots of the
// player's bases give the building figures and percentages. Without a globe the counters keep
// their initial values.
CBaseManagementWnd::Statistics CBaseManagementWnd::CountStatistics() const
{
    Statistics stats;
    CGeosphere* globe = GetGlobe();
    if (!globe)
        return stats;
    GeoGameStructItems& world = globe->geoGameStruct;
    for (size_t a = 0; a < world.geoAreasList.size(); ++a) {
        const SubTerritory& area = world.geoAreasList[a];
        if (area.areaeOwner != AREA_PLAYER)
            continue;
        // A player area is either a base or a territory, never both. An index that leads to no
        // base record makes the area count as a territory, and connected areas are counted only
        // among the bases.
        if (area.baseIndex >= 0 && world.basesList.Get(area.baseIndex)) {
            ++stats.bases;
            if (area.conectivityMark)
                ++stats.connected;
        } else {
            ++stats.territories;
        }
    }
    int workers = 0, idle = 0;
    long long unitMax = 0, present = 0;
    for (int b = 0; b < world.basesList.Count(); ++b) {
        CBase* base = world.basesList.Get(b);
        if (!IsPlayerBase(base))
            continue;
        for (const auto& entry : SlotBuildings(*base)) {
            const CBuilding* building = entry.second;
            if (!building || !building->IsOccupied())
                continue;
            // Counted before the construction test, so the building total includes those still
            // being built; these then take no part in the idle and disruption figures.
            ++stats.buildings;
            if (building->IsUnderConstruction()) {
                ++stats.construction;
                continue;
            }
            const CBuildingType* type = TypeOf(building->buildingDataId);
            if (!type)
                continue;
            if (type->IsFactory() || type->IsLaboratory()) {
                ++workers;
                // Work is asked of the building type and not of the single building, so two
                // laboratories of one type count as idle or busy together.
                if (!type->HasWork())
                    ++idle;
            } else if (type->IsDefence()) {
                // Negative values from the data count as 0, and the sums are 64 bits wide, so many
                // large entries cannot overflow them.
                unitMax += std::max(0, type->unit_max);
                present += std::max(0, building->currentUnitsCount);
            }
        }
    }
    // Both percentages are cut, not rounded, and are 0 when there is nothing to divide by. One
    // idle building out of three shows 33; 15 units present out of 20 show a disruption of 25.
    stats.idlePercent = workers > 0 ? int(float(idle) / float(workers) * 100.0f) : 0;
    stats.disruptionPercent = unitMax > 0 ? int(float(unitMax - present) / float(unitMax) * 100.0f) : 0;
    return stats;
}

// Fills one list row from its record; controls missing from the row are skipped. Buildings under
// construction take a separate branch that returns early, because their remaining time goes to the
// progress bar and not to the ETA label.
void CBaseManagementWnd::FillOverviewRow(CGUIWnd* item, const SBuildingInfo& info)
{
    SetText(ChildOf(item, "LabelBaseName"), info.areaName);
    if (CGUIWnd* icon = ChildOf(item, "LabelIconBuildingType"))
        if (const CBuildingType* type = TypeOf(info.type))
            icon->SetModel(type->icon.c_str());
    SetText(ChildOf(item, "LabelBuildingName"), info.displayName);
    CGUIWnd* status = ChildOf(item, "LabelBuildingStatus");
    if (status)
        SetStatusIcon(status, info.state);
    auto* bar = dynamic_cast<CGUIProgressBar*>(ChildOf(item, "Progress"));
    CGUIWnd* progressLabel = ChildOf(item, "LabelProgress");
    CGUIWnd* eta = ChildOf(item, "LabelBuildingETA");
    if (info.inConstruction) {
        SetText(status, Translated("ID_STATUS_CONSTRUCT"));
        if (bar)
            SetProgressWithDuration(info.progress, bar, info.remainingTime);
        if (progressLabel)
            SetPercentLabel(info.progress, progressLabel);
        SetPlainText(eta, "");
        return;
    }
    olk::CLocString statusText, timeText;
    char progressText[32] = "";
    int progress = 0;
    switch (info.state) {
    case SBuildingInfo::IDLE: statusText = Translated("ID_STATUS_IDLE"); break;
    case SBuildingInfo::WORKING:
    // WORKING and FAULT share text, progress and time; within the row only the status icon set
    // above can tell them apart.
    case SBuildingInfo::FAULT:
        statusText = Translated("ID_STATUS_WORK");
        progress = info.progress;
        std::snprintf(progressText, sizeof progressText, "%d%%", info.progress);
        FormatDuration(info.remainingTime, timeText, false);
        break;
    // Other states leave the texts empty and the progress at 0, and these values are still written
    // to the controls below.
    default: break;
    }
    SetText(status, statusText);
    if (bar)
        SetProgressWithDuration(progress, bar, 0.0f);
    if (progressLabel) {
        progressLabel->Show();
        SetPlainText(progressLabel, progressText);
    }
    SetText(eta, timeText);
}

void CBaseManagementWnd::FillResources()
{
    CGeosphere* globe = GetGlobe();
    CGUIWnd* page = FindSheetControl("SheetBases");
    CGUIWnd* sources = ChildOf(page, "ContainerSourcesAdmin");
    if (!globe || !sources)
        return;
    GeoGameStructItems& world = globe->geoGameStruct;
    const CResourcePool& pool = globe->GetResourcePool();
    const int stock[3] = {pool.human, pool.cyborg, pool.psionic};
    int income[3], tracks[3], labs[3];
    // ResourceIncome numbers the resources from 1 while the arrays start at 0, so k = 0 asks for
    // resource 1, the human one.
    for (int k = 0; k < 3; ++k)
        income[k] = globe->ResourceIncome(k + 1);
    TrackUpkeep(CountBuiltTracks(), tracks);
    world.GetLaboratoryUpkeep(labs);
    static constexpr const char* KINDS[3] = {"Human", "Cyber", "Psionic"};
    for (int k = 0; k < 3; ++k) {
        const std::string kind = KINDS[k];
        SetNumber(sources, ("Property" + kind).c_str(), stock[k]);
        SetNumber(sources, ("Income" + kind).c_str(), income[k]);
        SetNumber(sources, ("Tracks" + kind).c_str(), tracks[k]);
        SetNumber(sources, ("Labs" + kind).c_str(), labs[k]);
        // The difference is taken in 64 bits so that the subtraction cannot overflow. An income of
        // 500 with an upkeep of 620 shows -120; the track and laboratory rows are not subtracted
        // again here.
        SetNumber(sources, ("Outcome" + kind).c_str(), int(int64_t(income[k]) - int64_t(world.upkeep[k])));
    }
}

// Fills five rows named Item-2, Item-1, Item, Item+1 and Item+2 with the upkeep at that many
// tracks below or above the built count. With one built track, Item-2 would mean -1 tracks and is
// hidden, and the others show 0 to 3.
void CBaseManagementWnd::FillTrackUpkeep()
{
    CGUIWnd* page = FindSheetControl("SheetBases");
    CGUIWnd* panel = ChildOf(ChildOf(page, "ContainerTrackUpkeep"), "PanelUpkeep");
    if (!panel)
        return;
    const int built = CountBuiltTracks();
    for (int offset = -2; offset <= 2; ++offset) {
        char name[16];
        if (offset < 0)
            std::snprintf(name, sizeof name, "%s%d", "Item", offset);
        else if (offset > 0)
            std::snprintf(name, sizeof name, "%s+%d", "Item", offset);
        else
            std::snprintf(name, sizeof name, "%s", "Item");
        CGUIWnd* row = AsWnd(panel->FindDirectChild(name));
        if (!row)
            continue;
        const int tracks = built + offset;
        if (tracks < 0) {
            row->Hide();
            continue;
        }
        // The row may have been hidden on an earlier call, when fewer tracks were built.
        row->Show();
        int upkeep[3];
        TrackUpkeep(tracks, upkeep);
        SetNumber(row, "TrackQuant", tracks);
        SetNumber(row, "TrackUpkeepHuman", upkeep[0]);
        SetNumber(row, "TrackUpkeepCyber", upkeep[1]);
        SetNumber(row, "TrackUpkeepPsionic", upkeep[2]);
    }
}

void CBaseManagementWnd::FillStatistics()
{
    CGUIWnd* stats = ChildOf(FindSheetControl("SheetBases"), "PanelStats");
    if (!stats)
        return;
    const Statistics counted = CountStatistics();
    SetNumber(stats, "Bases", counted.bases);
    SetNumber(stats, "Connected", counted.connected);
    SetNumber(stats, "Territories", counted.territories);
    SetNumber(stats, "Buildings", counted.buildings);
    SetNumber(stats, "Construction", counted.construction);
    if (CGUIWnd* label = ChildOf(stats, "Disruption"))
        SetPercentText(label, counted.disruptionPercent);
    if (CGUIWnd* label = ChildOf(stats, "Idling"))
        SetPercentText(label, counted.idlePercent);
}

// Rebuilds the rows from m_buildingInfos in their present order; collecting and sorting must be
// done beforehand. The resource, track and statistics panels are filled even when the list box is
// missing.
void CBaseManagementWnd::FillBasesOverview()
{
    CGUIWnd* page = FindSheetControl("SheetBases");
    auto* list = page ? page->FindChildOfClass<CGUIListBox>("ListboxBasesB", "CGUIListBox") : nullptr;
    if (list) {
        list->Clear();
        for (const SBuildingInfo& info : m_buildingInfos) {
            CGUIControl* item = list->AddItem("ControlItem", "ControlItem", olk::CLocString(), false, false, -1);
            if (!item)
                break;
            // The row names the building's area: the records may be rebuilt before the list is.
            item->SetTag(info.area);
            FillOverviewRow(item, info);
        }
        list->UpdateLayout();
        list->UpdateScroll();
        list->ResetScroll();
    }
    FillResources();
    FillTrackUpkeep();
    FillStatistics();
}

// Follows the tag of the selected row from area to base at the moment of the click. If the area
// has lost its base since the row was made, nothing happens; an unknown area is logged.
void CBaseManagementWnd::OnToBase(CGUIHierarchyObject*)
{
    CGUIWnd* page = FindSheetControl("SheetBases");
    auto* list = page ? page->FindChildOfClass<CGUIListBox>("ListboxBasesB", "CGUIListBox") : nullptr;
    CGUIControl* item = list ? list->GetSelectedItem() : nullptr;
    CGeosphere* globe = GetGlobe();
    if (!item || !globe)
        return;
    const SubTerritory* area = globe->geoGameStruct.geoAreasList.GetArea(item->GetTag());
    if (!area) {
        LogNote("base management: the overview row names area %d, which is not on the globe\n", item->GetTag());
        return;
    }
    if (area->baseIndex < 0)
        return;
    SelectBaseInList(area->baseIndex);
    if (CGUITabSheet* tabs = MainSheet())
        tabs->SelectSheetByName("SheetBaseManagement");
}
