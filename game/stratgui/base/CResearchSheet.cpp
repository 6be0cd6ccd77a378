/*
 * Runs the research sheet of the base management window: the player picks a laboratory type,
 * browses technologies and their prerequisites, and edits that type's research queue. Technologies
 * go from the game into m_entries, which is sorted; ApplyFilters puts the positions that pass into
 * m_shown, and FillTechnologyList makes rows whose tags are these positions. Whatever reorders
 * m_entries or changes a filter, a queue or the laboratory must therefore run ApplyFilters and
 * then FillTechnologyList. Handlers change the model first and redraw from it afterwards.
 * m_selected is the technology on display, and m_rememberedLab keeps the laboratory type by its id
 * when rows are refilled.
 */
#include "game/stratgui/base/CResearchSheet.h"

#include "game/globe/bases/CBuildingType.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/strat/core/CStratGame.h"
#include "game/stratgui/base/CBaseManagementWnd.h"
#include "libvorrel/gui/controls/CGUIProgressBar.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/windows/CGUIWnd.h"

#include <algorithm>
#include <climits>
#include <cmath>

using sheettools::Find;
using sheettools::SelectedIndex;
using sheettools::SetEnabled;
using sheettools::SetText;

namespace {

// Add must stay first: UpdateQueueButtons treats entry 0 apart from the other four.
constexpr const char* QUEUE_BUTTONS[] = {"ButtonResQueueAdd", "ButtonResQueueRemove", "ButtonResQueueUp",
                                         "ButtonResQueueDown", "ButtonResQueueClear"};

constexpr sheettools::SRowControls LAB_ROW = {"ListboxLabs", "ControSellLabIcon", "ControlLabQuant",
                                              "ControlLabBussIcon", "ControlLabETA"};

CGUIProgressBar* ProgressOf(CGUIWnd* item)
{
    return item ? item->FindChildOfClass<CGUIProgressBar>("Progress", "CGUIProgressBar") : nullptr;
}

// Whole days after adding a research time, as the estimate counts them: the fraction is dropped at
// every step.
int64_t AddWholeDays(int64_t days, float add)
{
    // A time that is not finite counts as 0. The sum is clamped before the cast, because casting a
    // double that does not fit the integer is undefined. Two times of 1.75 give 1, then 2.75 cut
    // to 2, where a plain sum of 3.5 would give 3.
    const double sum = double(days) + (std::isfinite(add) ? double(add) : 0.0);
    return int64_t(std::clamp(sum, double(INT32_MIN), double(INT32_MAX)));
}

} // namespace

CResearchSheet::CResearchSheet() : m_labs(LAB_ROW) {}

// With the same game the selection and the remembered laboratory survive a change of window. The
// lists are not filled here; Refresh does that.
void CResearchSheet::SetOwner(CBaseManagementWnd* owner, CStratGame* game)
{
    m_window = owner;
    if (game != m_game) {
        // The technologies of another game: nothing the page points at is valid any more.
        m_selected = nullptr;
        m_entries.clear();
        m_shown.clear();
        m_labs.rows.clear();
        // -1 stands for no remembered laboratory type.
        m_rememberedLab = -1;
    }
    m_game = game;
}

// ---- Model access --------------------------------------------------------------------------------

CGeosphere* CResearchSheet::Globe() const
{
    return m_game ? dynamic_cast<CGeosphere*>(m_game->GetGeosphere()) : nullptr;
}

CBuildingTypes* CResearchSheet::Types() const
{
    CGeosphere* globe = Globe();
    return globe ? &globe->geoGameStruct.buildingDataList : nullptr;
}

CResearch* CResearchSheet::Research() const
{
    return m_game ? m_game->GetResearch() : nullptr;
}

CGUIListBox* CResearchSheet::List(const char* name) const
{
    return sheettools::FindList(m_window, name);
}

CBuildingType* CResearchSheet::SelectedLabType()
{
    // A row's id is the index of its building type, not its place in the list, so it stays right
    // when the rows are sorted anew.
    const SSheetListRow* row = m_labs.Selected(List("ListboxLabs"));
    return row ? sheettools::TypeAt(Types(), row->id) : nullptr;
}

CTechnology* CResearchSheet::TechnologyOfEntry(int position) const
{
    CResearch* research = Research();
    if (position < 0 || size_t(position) >= m_entries.size() || !research)
        return nullptr;
    // The entry's technology as the game's own: the page queues it and refreshes its texts.
    CTechnologyList& list = research->technologies;
    const CTechnology* technology = m_entries[size_t(position)].technology;
    // The entry is a pointer into the technology list's storage. One outside the present storage
    // gives null, and the subtraction below is made only for a pointer inside it: data() + 5 gives
    // index 5.
    if (list.empty() || technology < list.data() || technology >= list.data() + list.size())
        return nullptr;
    return &list[size_t(technology - list.data())];
}

const CBuildingType* CResearchSheet::LabTypeOf(const CTechnology& technology) const
{
    return sheettools::TypeAt(static_cast<const CBuildingTypes*>(Types()), technology.buildingTypeIndex);
}

std::vector<const CTechnology*> CResearchSheet::GetShownTechnologies() const
{
    // A position whose technology can't be resolved adds a null, so the result has as many
    // elements as m_shown and callers must check each pointer.
    std::vector<const CTechnology*> shown;
    for (int position : m_shown)
        shown.push_back(TechnologyOfEntry(position));
    return shown;
}

// ---- Lists ---------------------------------------------------------------------------------------

void CResearchSheet::Refresh()
{
    // Row tags refer to positions in m_entries, which is about to be rebuilt, so the old rows go
    // first.
    for (const char* name : {"ListboxLabs", "ListboxResearches", "ListboxPrereq", "ListboxQueueR"})
        if (CGUIListBox* list = List(name)) {
            list->SelectItem(-1, false);
            list->Clear();
        }
    // FillLabList and every lookup by type work on these rows, so they are collected before
    // anything else is filled.
    m_labs.Collect(Globe(), false);
    RebuildTechnologyModel();
    FillLabList(false);
    SelectRememberedLab();
    WriteFilters();
    // SelectRememberedLab has done this already if a laboratory is listed, but it returns early
    // for an empty list, and the technologies must be shown then too.
    ApplyFilters();
    FillTechnologyList(false);
    ShowTechnologyInfo();
}

void CResearchSheet::SelectRememberedLab()
{
    CGUIListBox* labs = List("ListboxLabs");
    if (!labs || labs->GetItemCount() == 0)
        return;
    // The remembered type's row when it is still listed, else the first.
    const int row = std::max(m_labs.RowOfType(m_rememberedLab), 0);
    labs->SelectItem(row, false);
    // The selection above is made with false and the handler is called directly; it also stores
    // the row's type as the remembered one.
    OnLabSelected();
}

void CResearchSheet::FillLabList(bool notify)
{
    CGUIListBox* labs = List("ListboxLabs");
    if (!labs)
        return;
    m_labs.Fill(labs, Types());
    // Without a laboratory type there is no queue to work on.
    if (m_rememberedLab == -1) {
        DisableQueueButtons();
        return;
    }
    // The row is looked up by type, since the fill may have put it elsewhere. A type that is no
    // longer listed leaves the list without a selection.
    const int row = m_labs.RowOfType(m_rememberedLab);
    if (row < 0)
        return;
    labs->SelectItem(row, false);
    if (notify)
        OnLabSelected();
}

void CResearchSheet::RebuildTechnologyModel()
{
    // m_shown still holds positions in the old entries from here until ApplyFilters runs below.
    m_entries.clear();
    CResearch* research = Research();
    if (research) {
        // A technology kept from before a load that replaced the list is no longer one of it.
        const CTechnologyList& list = research->technologies;
        if (m_selected && (list.empty() || m_selected < &list.front() || m_selected > &list.back()))
            m_selected = nullptr;
        for (CTechnology& technology : research->technologies) {
            // The result is dropped: the call is made for its effect on the technology, whose
            // nameText the rows read directly.
            technology.GetNameText();
            // Each entry carries its own copy of the sort key and direction, so a later change of
            // sorting has to be written into all of them.
            m_entries.push_back(TechnologyOrder{&technology, m_sortKey, m_ascending});
        }
    } else {
        m_selected = nullptr;
    }
    // A stable sort keeps technologies with equal keys in the order of the game's list.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const TechnologyOrder& a, const TechnologyOrder& b) { return a.Less(*b.technology); });
    ApplyFilters();
    for (const char* name : {"ListboxQueueR", "ListboxPrereq"})
        if (CGUIListBox* list = List(name))
            list->Clear();
}

void CResearchSheet::ApplyFilters()
{
    m_shown.clear();
    const SSheetListRow* row = m_labs.Selected(List("ListboxLabs"));
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const CTechnology& technology = *m_entries[i].technology;
        if (!technology.IsVisible() || !technology.IsTemplateVisible())
            continue;
        const bool finished = IsFinished(technology);
        const bool met = technology.RequiredMet();
        // Each filter that is off hides its group, and one hit is enough. A technology that is
        // both queued and in construction disappears when either of these two filters is off.
        // Ready means requirements met, but neither queued nor finished; unready looks at the
        // requirements alone.
        if ((!m_filters.queued && technology.queued) || (!m_filters.finished && finished) ||
            (!m_filters.ready && !technology.queued && met && !finished) || (!m_filters.unready && !met) ||
            (!m_filters.inProgress && technology.inConstruction))
            continue;
        // A technology without a laboratory type of this game is researched nowhere.
        const CBuildingType* type = LabTypeOf(technology);
        if (!type)
            continue;
        // A selected laboratory admits its own technologies only. Without one, mode 0 admits types
        // with at least one active building and mode 1 those with none: a type with a count of 0
        // appears only in mode 1.
        if (row) {
            if (technology.buildingTypeIndex != row->id)
                continue;
        } else if (m_noLabsMode == 0 ? type->activeBuildingsCount <= 0 : type->activeBuildingsCount > 0) {
            continue;
        }
        // Positions are added in ascending order, so m_shown keeps the sorting of m_entries.
        m_shown.push_back(int(i));
    }
}

void CResearchSheet::FillTechnologyList(bool skipQueueRebuild)
{
    CGUIListBox* list = List("ListboxResearches");
    if (list) {
        list->BeginUpdate();
        list->SelectItem(-1, false);
        list->Clear();
        int selectedRow = -1;
        for (int position : m_shown) {
            CTechnology* technology = TechnologyOfEntry(position);
            if (!technology)
                continue;
            CGUIControl* item = list->AddItem("Item", "Item", olk::CLocString(), false, false, -1);
            if (!item)
                break;
            // The tag holds the position in m_entries, because filtered entries make row numbers
            // differ from it: if positions 3 and 7 are shown, row 1 has tag 7.
            item->SetTag(position);
            FillTechnologyRow(item, *technology);
            if (technology == m_selected)
                selectedRow = list->GetItemCount() - 1;
        }
        list->UpdateLayout();
        list->EndUpdate();
        list->UpdateScroll();
        // A selected technology that the filters now hide is dropped, so that the info text and
        // the Add button don't refer to something out of sight.
        if (selectedRow < 0)
            m_selected = nullptr;
        list->SelectItem(selectedRow, false);
        if (CGUIControl* item = list->GetItem(selectedRow))
            list->EnsureVisible(item);
    }
    // Rebuilding the queue list clears its selection; a caller that has just set one passes true.
    if (!skipQueueRebuild)
        FillQueueList();
}

void CResearchSheet::FillTechnologyRow(CGUIWnd* item, CTechnology& technology)
{
    const CBuildingType* type = LabTypeOf(technology);
    if (CGUIWnd* icon = Find(item, "ControlLabIcon")) {
        icon->SetModel(type ? type->icon.c_str() : "");
        if (type)
            icon->SetTooltip(type->localisedName);
    }
    SetText(Find(item, "LabelName"), technology.nameText);
    olk::CLocString eta;
    FormatDuration(technology.GetEta(), eta, true);
    SetText(Find(item, "ControlETA"), eta);
    SetProgressWithDuration(technology.GetPercent(), ProgressOf(item), 0.0f);
    SetTechnologyStatusIcon(Find(item, "ControlQueuedIcon"), technology);
}

void CResearchSheet::SetTechnologyStatusIcon(CGUIWnd* icon, const CTechnology& technology)
{
    const bool met = technology.RequiredMet();
    // The first match wins, so the order matters: a queued technology already in construction
    // shows as in progress, and a finished one shows as finished whatever its other flags. One
    // that is ready but not queued gets no icon name.
    const char* name = IsFinished(technology)          ? "ProcessFinished"
                       : technology.inConstruction     ? "ProcessInProgress"
                       : met && technology.queued      ? "ProcessQueued"
                       : met                           ? nullptr
                                                       : "ProcessUnavailable";
    sheettools::CopyIcon(icon, name);
}

void CResearchSheet::RefreshTechnologyStatus(const CTechnology& technology)
{
    CGUIListBox* list = List("ListboxResearches");
    // Replaces just the icon of the matching row, without a refill, so the list keeps its rows and
    // selection.
    for (int i = 0; list && i < list->GetItemCount(); ++i) {
        CGUIControl* item = list->GetItem(i);
        if (TechnologyOfEntry(item->GetTag()) == &technology)
            SetTechnologyStatusIcon(Find(item, "ControlQueuedIcon"), technology);
    }
}

void CResearchSheet::FillPrerequisiteList(const CTechnology* technology)
{
    CGUIListBox* list = List("ListboxPrereq");
    CResearch* research = Research();
    if (!list)
        return;
    list->SelectItem(-1, false);
    list->Clear();
    // Without a technology the list stays empty.
    if (!technology || !research)
        return;
    const CResearchList& templates = research->researchTemplates;
    for (size_t i = 0; i < technology->prerequisites.size(); ++i) {
        const STechPrerequisite& entry = technology->prerequisites[i];
        if (!templates.IsValidIndex(entry.researchIndex))
            continue;
        const CResearchTemplate& source = templates.GetAt(entry.researchIndex);
        bool visible = source.visible == 1;
        // A source of kind 1 names a technology, found by name; its prerequisite is shown only if
        // that technology exists and is itself visible.
        if (source.kind == 1) {
            const int named = research->technologies.FindByName(source.name.c_str());
            visible = visible && research->technologies.IsValidIndex(named) &&
                      research->technologies.GetAt(named).IsVisible();
        }
        // Excluding prerequisites are left out of the list, though CanQueueSelected still obeys
        // them.
        if (!entry.listed || !visible || entry.kind == PREREQUISITE_NEGATIVE)
            continue;
        CGUIControl* item = list->AddItem("Item", "Item", olk::CLocString(), false, false, -1);
        if (!item)
            break;
        // The tag is the index in the technology's prerequisites, as skipped ones have no row: if
        // 0 and 2 are listed, row 1 has tag 2. ShowPrerequisiteInfo reads it back.
        item->SetTag(int(i));
        SetText(Find(item, "ControlPrereqName"), entry.displayName);
        sheettools::CopyIcon(Find(item, "ControlPrereqTypeIcon"),
                             source.kind == 1 ? "PrereqTechnology" : source.kind == 3 ? "PrereqItem" : nullptr);
        sheettools::CopyIcon(Find(item, "ControlPrereqAvailIcon"),
                             entry.kind == PREREQUISITE_REQUIRED ? "PrereqRequired"
                             : entry.kind == PREREQUISITE_VISIBLE || entry.kind == PREREQUISITE_HELPING
                                 ? "PrereqRecommended"
                                 : nullptr);
        sheettools::CopyIcon(Find(item, "ControlPrereqReqIcon"), source.isAvailable ? "PrereqPossesion" : "PrereqMissed");
    }
    list->UpdateLayout();
    list->UpdateScroll();
}

void CResearchSheet::ShowInfo(const olk::CLocString& caption, const olk::CLocString* text)
{
    sheettools::ShowInfo(List("ListboxResInfo"), caption, text, "Text");
}

void CResearchSheet::ShowPrerequisiteInfo()
{
    CGUIListBox* info = List("ListboxResInfo");
    CGUIListBox* prerequisites = List("ListboxPrereq");
    const int row = SelectedIndex(prerequisites);
    const int index = row >= 0 ? prerequisites->GetItem(row)->GetTag() : -1;
    if (!m_selected || index < 0 || size_t(index) >= m_selected->prerequisites.size()) {
        ShowIf(info, false);
        return;
    }
    const STechPrerequisite& entry = m_selected->prerequisites[size_t(index)];
    CResearch* research = Research();
    CTechnology* named = nullptr;
    if (research && research->researchTemplates.IsValidIndex(entry.researchIndex)) {
        const CResearchTemplate& source = research->researchTemplates.GetAt(entry.researchIndex);
        const int technology = research->technologies.FindByName(source.name.c_str());
        // The name is looked up for any source, but the result counts only for kind 1. Other
        // prerequisites show their name as caption without a text.
        if (source.kind == 1 && research->technologies.IsValidIndex(technology))
            named = &research->technologies.GetAt(technology);
    }
    ShowInfo(entry.displayName, named ? &named->GetPrerequisiteText() : nullptr);
}

void CResearchSheet::ShowTechnologyInfo()
{
    if (m_selected) {
        // Moves the laboratory selection to the technology's own type and refills the queue list.
        // This comes before UpdateCostPanels, which goes by the look of the laboratory rows.
        SelectLabOfType(m_selected->buildingTypeIndex);
        const olk::CLocString& text =
            IsFinished(*m_selected) ? m_selected->GetCompleteText() : m_selected->GetVisibleText();
        ShowInfo(m_selected->nameText, &text);
    } else {
        ShowIf(List("ListboxResInfo"), false);
    }
    UpdateCostPanels();
}

void CResearchSheet::SelectLabOfType(int type)
{
    CGUIListBox* labs = List("ListboxLabs");
    if (labs) {
        // The rows' selected state is taken off one by one before the single row is chosen. If the
        // type has no row, -1 leaves no laboratory selected. m_rememberedLab is not touched.
        for (int i = 0; i < labs->GetItemCount(); ++i)
            labs->GetItem(i)->SetSelectedState(false);
        labs->SelectItem(m_labs.RowOfType(type), false);
    }
    FillQueueList();
}

void CResearchSheet::MarkLabRows(bool marked, bool clearSelection)
{
    // Forgetting the type keeps a later FillLabList from selecting it again.
    if (clearSelection)
        m_rememberedLab = -1;
    m_labs.Mark(List("ListboxLabs"), marked, clearSelection);
}

// ---- Queue ---------------------------------------------------------------------------------------

bool CResearchSheet::CanQueueSelected()
{
    if (!m_selected)
        return false;
    const SSheetListRow* row = m_labs.Selected(List("ListboxLabs"));
    if (!row)
        return true;
    const CBuildingType* type = sheettools::TypeAt(Types(), row->id);
    CResearch* research = Research();
    if (!type || !research || m_selected->buildingTypeIndex != row->id || IsFinished(*m_selected) ||
        !m_selected->RequiredMet())
        return false;
    // An excluding technology already waiting in this laboratory type blocks the selected one.
    for (const STechPrerequisite& entry : m_selected->prerequisites) {
        if (entry.kind != PREREQUISITE_NEGATIVE || !research->researchTemplates.IsValidIndex(entry.researchIndex))
            continue;
        const CResearchTemplate& source = research->researchTemplates.GetAt(entry.researchIndex);
        // Only a kind 1 source names a technology, and only technologies can wait in the queue;
        // the comparison below goes by name.
        if (source.kind != 1)
            continue;
        for (const CTechnology* queued : type->researchQueue)
            if (queued && queued->researchName == source.name)
                return false;
    }
    return true;
}

bool CResearchSheet::IsSelectedQueued()
{
    const CBuildingType* type = SelectedLabType();
    // Looks in the queue of the selected laboratory type, not at the technology's own queued flag.
    return type && m_selected && type->IsResearchQueued(m_selected);
}

void CResearchSheet::DisableQueueButtons()
{
    for (const char* name : QUEUE_BUTTONS)
        SetEnabled(m_window, name, false);
}

void CResearchSheet::UpdateQueueButtons()
{
    // Add depends on the selected technology, while the other four buttons are switched on without
    // a look at the queue. Callers with an empty queue must use DisableQueueButtons instead.
    SetEnabled(m_window, "ButtonResQueueAdd", CanQueueSelected() && !IsSelectedQueued());
    // The test below compares pointers, which is enough because each name comes from this same
    // array.
    for (const char* name : QUEUE_BUTTONS)
        if (name != QUEUE_BUTTONS[0])
            SetEnabled(m_window, name, true);
}

void CResearchSheet::EnableAddIfQueueable()
{
    // This can switch Add on but not off, so it can follow DisableQueueButtons without undoing the
    // state of the other buttons.
    if (CanQueueSelected() && !IsSelectedQueued())
        SetEnabled(m_window, "ButtonResQueueAdd", true);
}

void CResearchSheet::FillQueueList()
{
    CGUIListBox* queue = List("ListboxQueueR");
    if (queue) {
        // The old rows go even if no laboratory is selected, so the list doesn't show another
        // type's queue.
        queue->SelectItem(-1, false);
        queue->Clear();
    }
    CBuildingType* type = SelectedLabType();
    if (!type)
        return;
    // One row per entry, so that row and queue positions agree.
    for (CTechnology* technology : type->researchQueue)
        AddQueueRow(technology, true, false);
    // Each added row has switched the buttons on; an empty queue adds none, so the buttons are
    // switched off here. Add may come back just below.
    if (type->researchQueue.empty())
        DisableQueueButtons();
    EnableAddIfQueueable();
}

bool CResearchSheet::AddQueueRow(CTechnology* technology, bool noModelChange, bool select)
{
    // The model is changed before the list. If the laboratory type refuses the technology, no row
    // is added and the two stay in step. FillQueueList passes true because its entries are already
    // in the queue.
    if (!noModelChange) {
        CBuildingType* type = SelectedLabType();
        if (!technology || !type || !type->EnqueueResearch(technology))
            return false;
        RefreshTechnologyStatus(*technology);
    }
    if (CGUIListBox* queue = List("ListboxQueueR")) {
        CGUIControl* item = queue->AddItem("Item", "Item", olk::CLocString(), false, false, -1);
        // A null entry still gets its row, left blank, because row numbers serve as queue
        // positions.
        if (item && technology) {
            olk::CLocString eta;
            FormatDuration(technology->GetEta(), eta, true);
            SetText(Find(item, "ControlResETAQueued"), eta);
            SetText(Find(item, "LabelName"), technology->nameText);
            SetProgressWithDuration(technology->GetPercent(), ProgressOf(item), 0.0f);
        }
        queue->UpdateLayout();
        queue->UpdateScroll();
        if (item && select) {
            // The new row is the last one. OnAdd reads this selection right after the call.
            queue->SelectItem(queue->GetItemCount() - 1, false);
            queue->EnsureVisible(item);
        }
    }
    UpdateQueueButtons();
    return true;
}

void CResearchSheet::RemoveQueueRow(int index)
{
    CBuildingType* type = SelectedLabType();
    if (!type)
        return;
    // The row number is used directly as the queue position, which holds as long as the list has
    // one row for each entry.
    if (CTechnology* technology = type->RemoveResearchAt(index, false))
        RefreshTechnologyStatus(*technology);
    if (CGUIListBox* queue = List("ListboxQueueR")) {
        // The selection is cleared while the row still exists, so it can't point at the row that
        // takes its place.
        queue->SelectItem(-1, false);
        queue->RemoveItem(index);
        queue->UpdateLayout();
    }
    // With nothing left to move or remove, all buttons go off and Add alone is put back on.
    if (type->researchQueue.empty()) {
        DisableQueueButtons();
        SetEnabled(m_window, "ButtonResQueueAdd", true);
    }
}

void CResearchSheet::UpdateLabBusyAndEta()
{
    m_labs.UpdateSelected(List("ListboxLabs"), Types(), false);
}

void CResearchSheet::UpdateCostPanels()
{
    CGUIWnd* container = Find(m_window ? m_window->FindSheetControl("SheetResearch") : nullptr, "ContainerCost");
    CGUIWnd* cost = Find(container, "PanelCost");
    CGUIListBox* labs = List("ListboxLabs");
    int64_t totals[3] = {0, 0, 0};
    bool marked = false;
    // List row i and m_labs.rows[i] must describe the same laboratory; the loop ends at the
    // shorter of the two.
    for (int i = 0; labs && i < labs->GetItemCount() && size_t(i) < m_labs.rows.size(); ++i) {
        if (!labs->GetItem(i)->IsCheckedLook())
            continue;
        // Set before the queue is looked at, so a marked laboratory with an empty queue still
        // shows the panel, with nothing added to the totals.
        marked = true;
        const CBuildingType* type = sheettools::TypeAt(Types(), m_labs.rows[size_t(i)].id);
        if (!type || type->researchQueue.empty())
            continue;
        int64_t days = 0;
        for (const CTechnology* technology : type->researchQueue)
            if (technology)
                days = AddWholeDays(days, technology->researchTime);
        // Costs count by the hour, for whole days: two research times of 1.75 make 2 days or 48
        // hours, and at a prod_hum of 10 that adds 480 to the first total. The 64-bit sums leave
        // room for several long queues.
        const int64_t hours = days * 24;
        totals[0] += int64_t(type->prod_hum) * hours;
        totals[1] += int64_t(type->prod_cyb) * hours;
        totals[2] += int64_t(type->prod_psi) * hours;
    }
    if (marked)
        sheettools::ShowAmounts(cost, totals[0], totals[1], totals[2]);
    ShowIf(cost, marked);
    // The remaining stock is shown whether or not a laboratory is marked.
    if (CGeosphere* globe = Globe())
        sheettools::ShowPool(Find(container, "PanelRemain"), globe->GetResourcePool());
}

// ---- Filters -------------------------------------------------------------------------------------

namespace {

// Reading and writing the check boxes both go through this table. A new filter needs a field, a
// row here and a test in ApplyFilters.
constexpr sheettools::SFilterBox<CResearchSheet::SResearchFilters> FILTER_BOXES[] = {
    {"ResCheckboxFinished", &CResearchSheet::SResearchFilters::finished},
    {"ResCheckboxQueued", &CResearchSheet::SResearchFilters::queued},
    {"ResCheckboxInProgress", &CResearchSheet::SResearchFilters::inProgress},
    {"ResCheckboxReady", &CResearchSheet::SResearchFilters::ready},
    {"ResCheckboxUnready", &CResearchSheet::SResearchFilters::unready},
};

} // namespace

void CResearchSheet::WriteFilters()
{
    sheettools::WriteFilters(m_window, FILTER_BOXES, m_filters);
}

void CResearchSheet::ReadFilters()
{
    sheettools::ReadFilters(m_window, FILTER_BOXES, m_filters);
}

// ---- Handlers ------------------------------------------------------------------------------------

void CResearchSheet::OnLabSelected()
{
    // The list box already holds the new selection, and the queue is read from it.
    FillQueueList();
    const SSheetListRow* row = m_labs.Selected(List("ListboxLabs"));
    m_rememberedLab = row ? row->id : -1;
    // Choosing a laboratory ends the view of technologies without one.
    m_noLabsMode = 0;
    MarkLabRows(false, false);
    ApplyFilters();
    FillTechnologyList(false);
    // FillTechnologyList has dropped a selected technology that is not shown for this laboratory
    // type, so the laboratory that ShowTechnologyInfo selects is the same one.
    ShowTechnologyInfo();
}

void CResearchSheet::OnTechnologySelected()
{
    CGUIListBox* list = List("ListboxResearches");
    const int row = SelectedIndex(list);
    if (row < 0)
        return;
    const int position = list->GetItem(row)->GetTag();
    m_selected = TechnologyOfEntry(position);
    if (!m_selected)
        return;
    // Must run before the Add test below: it selects the technology's laboratory, and both
    // CanQueueSelected and IsSelectedQueued look at that selection.
    ShowTechnologyInfo();
    FillPrerequisiteList(m_selected);
    // Refilling the queue has switched the buttons on, but no queue row is selected now, so there
    // is nothing for the other four to act on.
    DisableQueueButtons();
    SetEnabled(m_window, "ButtonResQueueAdd", CanQueueSelected() && !IsSelectedQueued());
}

void CResearchSheet::OnPrerequisiteSelected()
{
    ShowPrerequisiteInfo();
}

void CResearchSheet::OnQueueRowSelected()
{
    const int row = SelectedIndex(List("ListboxQueueR"));
    CBuildingType* type = SelectedLabType();
    if (row < 0 || !type)
        return;
    // Add takes its technology from this list's selection, which gives way to the one in the
    // queue.
    if (CGUIListBox* list = List("ListboxResearches"))
        list->SelectItem(-1, false);
    FillPrerequisiteList(type->GetResearchAt(row));
    UpdateQueueButtons();
    // UpdateQueueButtons may have switched Add on, so this must follow it.
    SetEnabled(m_window, "ButtonResQueueAdd", false);
}

void CResearchSheet::OnAdd()
{
    CGUIListBox* list = List("ListboxResearches");
    const int row = SelectedIndex(list);
    if (row < 0)
        return;
    const int position = list->GetItem(row)->GetTag();
    // A refused technology ends the handler here, with the lists unchanged.
    if (!AddQueueRow(TechnologyOfEntry(position), false, true))
        return;
    // AddQueueRow has selected the new row, but FillTechnologyList rebuilds the queue list and
    // loses that selection. The row number is kept here and selected again below.
    const int queued = SelectedIndex(List("ListboxQueueR"));
    UpdateLabBusyAndEta();
    // The technology now counts as queued and may have to leave the list, depending on the
    // filters.
    ApplyFilters();
    FillTechnologyList(false);
    UpdateCostPanels();
    if (CGUIListBox* queue = List("ListboxQueueR"))
        queue->SelectItem(queued, false);
    OnQueueRowSelected();
}

void CResearchSheet::OnRemove()
{
    const int row = SelectedIndex(List("ListboxQueueR"));
    if (row < 0)
        return;
    RemoveQueueRow(row);
    UpdateLabBusyAndEta();
    // The removed technology may pass different filters now. The refill also rebuilds the queue
    // list from the model.
    ApplyFilters();
    FillTechnologyList(false);
    UpdateCostPanels();
}

void CResearchSheet::OnUp()
{
    MoveQueueRow(true);
}

void CResearchSheet::OnDown()
{
    MoveQueueRow(false);
}

void CResearchSheet::MoveQueueRow(bool up)
{
    const int row = SelectedIndex(List("ListboxQueueR"));
    CBuildingType* type = SelectedLabType();
    if (row < 0 || !type)
        return;
    // Both calls return the entry's new position, and the same position means that nothing moved.
    // If row 2 moves up and 1 comes back, the rebuilt list gets row 1 selected.
    const int moved = up ? type->MoveResearchUp(row) : type->MoveResearchDown(row);
    if (moved == row)
        return;
    FillQueueList();
    if (CGUIListBox* queue = List("ListboxQueueR"))
        queue->SelectItem(moved, false);
    OnQueueRowSelected();
    UpdateLabBusyAndEta();
    ApplyFilters();
    // The queue list was rebuilt above and has its selection; true keeps it from being built a
    // second time and losing that.
    FillTechnologyList(true);
}

void CResearchSheet::OnClear()
{
    CBuildingType* type = SelectedLabType();
    if (!type)
        return;
    // The model is emptied first, since FillTechnologyList rebuilds the queue list from it at the
    // end.
    type->ClearResearch();
    if (CGUIListBox* queue = List("ListboxQueueR")) {
        queue->SelectItem(-1, false);
        queue->Clear();
    }
    DisableQueueButtons();
    SetEnabled(m_window, "ButtonResQueueAdd", true);
    ApplyFilters();
    FillTechnologyList(false);
}

void CResearchSheet::OnAllResearches()
{
    // Puts the struct's default values back and then writes them to the boxes, so that a later
    // ReadFilters doesn't bring the old choice back.
    m_filters = SResearchFilters{};
    WriteFilters();
    ApplyFilters();
    FillTechnologyList(false);
}

void CResearchSheet::OnFilterChanged()
{
    // All boxes are read again, so it doesn't matter which one was clicked.
    ReadFilters();
    ApplyFilters();
    FillTechnologyList(false);
}

void CResearchSheet::OnAllLabs()
{
    // Cleared first, as ShowTechnologyInfo would otherwise select this technology's laboratory and
    // end the view of all of them.
    m_selected = nullptr;
    m_noLabsMode = 0;
    // The rows are marked but none is selected. ApplyFilters then finds no row and admits the
    // technologies of all types with an active building.
    MarkLabRows(true, true);
    ApplyFilters();
    FillTechnologyList(false);
    ShowTechnologyInfo();
}

void CResearchSheet::OnNoLabs()
{
    m_selected = nullptr;
    // Together with the cleared laboratory selection this makes ApplyFilters show technologies
    // whose laboratory type has no active building.
    m_noLabsMode = 1;
    MarkLabRows(false, true);
    ApplyFilters();
    FillTechnologyList(false);
    ShowTechnologyInfo();
}

void CResearchSheet::OnSortLabs(int key)
{
    // A key out of range, or one that SetSortKey turns down, leaves the list as it is.
    if (key < SSheetListRow::BY_NAME || key > SSheetListRow::BY_NUMBER || !m_labs.SetSortKey(key))
        return;
    // The remembered laboratory is selected again at its new row, without running OnLabSelected,
    // so the other lists stay as they are.
    FillLabList(false);
}

void CResearchSheet::OnSortTechnologies(int key)
{
    // Choosing the present key again does nothing; it does not turn the direction round.
    if (key < 0 || key > 3 || key == m_sortKey)
        return;
    m_sortKey = key;
    m_ascending = true;
    // Less takes the key and direction from the entry it is called on, so all entries are updated
    // before the sort.
    for (TechnologyOrder& entry : m_entries)
        entry.key = m_sortKey, entry.ascending = m_ascending;
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const TechnologyOrder& a, const TechnologyOrder& b) { return a.Less(*b.technology); });
    // The sort has moved the entries, so the positions in m_shown and in the row tags are out of
    // date until both calls have run.
    ApplyFilters();
    FillTechnologyList(false);
}
