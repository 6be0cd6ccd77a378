/*
 * Fills and maintains a list box of building types, and provides small control helpers for the
 * code around it. Collect builds the rows from the globe and Fill turns them into list items; from
 * then on list index i and rows[i] have to mean the same type, which Selected and UpdateSelected
 * rely on. After collecting or re-sorting, a new Fill is therefore needed before a selection is
 * read. Find and the text setters accept null, so lookups can be nested without a check at each
 * step.
 */
#include "game/stratgui/base/ProductionSheetTools.h"

#include "game/globe/bases/CBase.h"
#include "game/globe/bases/CBuildingType.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/globe/bases/CResourcePool.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "libvorrel/gui/controls/CGUIProgressBar.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/windows/CGUIWnd.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace sheettools {

CGUIWnd* Find(const CGUIHierarchyObject* parent, const char* name)
{
    return parent ? CGUIWnd::AsWnd(parent->FindChild(name)) : nullptr;
}

CGUIListBox* FindList(const CGUIHierarchyObject* parent, const char* name)
{
    return parent ? parent->FindChildOfClass<CGUIListBox>(name, "CGUIListBox") : nullptr;
}

int SelectedIndex(CGUIListBox* list)
{
    if (!list)
        return -1;
    const int index = list->GetSelectedIndex();
    // The index is checked against the item count, so one left over from a longer list counts as
    // no selection.
    return index >= 0 && index < list->GetItemCount() ? index : -1;
}

void SetText(CGUIWnd* control, const olk::CLocString& text)
{
    if (control)
        control->SetCaption(text, false);
}

void SetNumberText(CGUIWnd* control, int64_t value)
{
    if (!control)
        return;
    char text[24];
    // Clamped before the cast, so 3000000000 shows as 2147483647 instead of wrapping. The longest
    // result, -2147483648, has 11 characters and fits the buffer.
    std::snprintf(text, sizeof text, "%d", int(std::clamp<int64_t>(value, INT_MIN, INT_MAX)));
    olk::CLocString caption;
    caption.SetText(WidenText(text));
    control->SetCaption(caption, false);
}

void CopyIcon(CGUIWnd* control, const char* templateName)
{
    if (!control)
        return;
    CGUIHierarchyObject* top = control->GetTopWindow();
    // Without the container the inner Find gives null and the outer one passes it on, so both
    // cases end in the branch below.
    CGUIWnd* source = templateName && top ? Find(Find(top, "ContainerIcons"), templateName) : nullptr;
    if (!source) {
        control->SetModel("");
        return;
    }
    control->SetModel(source->GetModelName().c_str());
    // A template without a tooltip leaves the control's earlier tooltip in place, as does the
    // missing template above.
    if (!source->GetTooltip().GetKey().IsEmpty() || !source->GetTooltip().GetText().IsEmpty())
        control->SetTooltip(source->GetTooltip());
}

void SetEnabled(const CGUIHierarchyObject* parent, const char* name, bool enabled)
{
    if (CGUIWnd* control = Find(parent, name)) {
        if (enabled)
            control->Enable();
        else
            control->Disable();
    }
}

void ShowAmounts(CGUIWnd* panel, int64_t human, int64_t cyber, int64_t psionic)
{
    SetNumberText(Find(panel, "LabelHuman"), human);
    SetNumberText(Find(panel, "LabelCyber"), cyber);
    SetNumberText(Find(panel, "LabelPsionic"), psionic);
}

void ShowPool(CGUIWnd* panel, const CResourcePool& pool)
{
    ShowAmounts(panel, pool.human, pool.cyborg, pool.psionic);
}

void ShowInfo(CGUIListBox* list, const olk::CLocString& caption, const olk::CLocString* text, const char* rowName)
{
    if (!list)
        return;
    list->Show();
    list->SetCaption(caption, false);
    list->Clear();
    // A null text leaves the list visible with its caption and no rows. The row can grow to its
    // text but does not shrink below its own height, and this comes before UpdateLayout so that
    // the layout works with the final height.
    if (text)
        if (CGUIControl* item = list->AddItem("text", rowName, *text, false, false, -1))
            item->SetHeight(std::max(item->GetHeight(), item->GetTextHeight()));
    list->UpdateLayout();
    list->UpdateScroll();
    list->ResetScroll();
}

void SetCheck(const CGUIHierarchyObject* parent, const char* name, bool checked)
{
    if (CGUICheckBox* box = CGUICheckBox::AsCheckBox(Find(parent, name)))
        box->SetChecked(checked, true);
}

bool IsChecked(const CGUIHierarchyObject* parent, const char* name, bool otherwise)
{
    const CGUICheckBox* box = CGUICheckBox::AsCheckBox(Find(parent, name));
    // A missing box answers with the caller's value. ReadFilters passes the present filter there,
    // so a page without that box keeps its setting.
    return box ? box->IsChecked() : otherwise;
}

const CBuildingType* TypeAt(const CBuildingTypes* types, int index)
{
    return types ? types->GetAt(index) : nullptr;
}

CBuildingType* TypeAt(CBuildingTypes* types, int index)
{
    return types ? types->GetAt(index) : nullptr;
}

// ---- Type rows -----------------------------------------------------------------------------------

void CTypeRows::Collect(CGeosphere* globe, bool factories)
{
    // Emptied before the globe is checked, so that without a globe no rows of an earlier
    // collection remain.
    rows.clear();
    if (!globe)
        return;
    GeoGameStructItems& world = globe->geoGameStruct;
    std::vector<int> indices;
    for (int b = 0; b < world.basesList.Count(); ++b) {
        const CBase* base = world.basesList.Get(b);
        if (!base || !base->IsActive() || !globe->IsPlayerArea(base->areaIndex))
            continue;
        if (factories)
            base->ListFactoryTypes(indices);
        else
            base->ListLaboratoryTypes(indices);
    }
    if (factories)
        world.buildingDataList.ListIntrinsicFactories(indices);
    else
        world.buildingDataList.ListIntrinsicLaboratories(indices);
    for (int index : indices) {
        const CBuildingType* type = world.buildingDataList.GetAt(index);
        // RowOfType searches the rows made so far, which removes duplicates between bases and
        // between bases and intrinsic types: indices 4, 7, 4 give one row for 4 and one for 7.
        if (!type || RowOfType(index) >= 0)
            continue;
        SSheetListRow row;
        row.name = type->localisedName;
        row.number = type->activeBuildingsCount;
        row.id = index;
        row.time = type->GetCurrentEta();
        row.progress = type->GetCurrentPercent();
        row.busy = type->HasWork() ? 1 : 0;
        // Sort compares two rows with nothing else at hand, so each row carries the key and the
        // direction itself.
        row.sortKind = sortKey;
        row.ascending = ascending;
        rows.push_back(row);
    }
    Sort();
}

void CTypeRows::Fill(CGUIListBox* list, const CBuildingTypes* types)
{
    if (!list)
        return;
    // The selection is dropped while the items still exist, and without notification, so that no
    // handler runs on a list being emptied.
    list->SelectItem(-1, false);
    list->Clear();
    for (const SSheetListRow& row : rows)
        if (CGUIControl* item = list->AddItem("Item", "Item", olk::CLocString(), false, false, -1))
            FillRow(item, row, types);
    list->UpdateLayout();
    list->UpdateScroll();
}

void CTypeRows::FillRow(CGUIWnd* item, const SSheetListRow& row, const CBuildingTypes* types) const
{
    // The tag holds the type's index, not the row number, so it still names the type after a
    // different sort order.
    item->SetTag(row.id);
    const CBuildingType* type = TypeAt(types, row.id);
    if (CGUIWnd* icon = Find(item, m_controls.icon))
        icon->SetModel(type ? type->icon.c_str() : "");
    SetText(Find(item, "LabelName"), row.name);
    SetNumberText(Find(item, m_controls.quantity), row.number);
    // Icon and busy state are read from the type as it is now, while name, number, progress and
    // time are those stored in the row.
    SetStatusIcon(Find(item, m_controls.busyIcon), type && type->HasWork() ? 3 : 2);
    SetProgressWithDuration(row.progress, item->FindChildOfClass<CGUIProgressBar>("Progress", "CGUIProgressBar"), 0.0f);
    olk::CLocString eta;
    FormatDuration(row.time, eta, false);
    SetText(Find(item, m_controls.eta), eta);
}

bool CTypeRows::SetSortKey(int key)
{
    if (key == sortKey)
        return false;
    sortKey = key;
    ascending = true;
    // New key and direction have to reach every row before Sort, which looks at the rows and not
    // at the members.
    for (SSheetListRow& row : rows)
        row.sortKind = sortKey, row.ascending = ascending;
    // This reorders the rows alone; the list box shows the old order until the caller fills it
    // again.
    Sort();
    return true;
}

void CTypeRows::Sort()
{
    // Stable, so rows that compare equal keep the order they had under the previous key.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const SSheetListRow& a, const SSheetListRow& b) { return a.Precedes(b); });
}

int CTypeRows::RowOfType(int type) const
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].id == type)
            return int(i);
    return -1;
}

SSheetListRow* CTypeRows::Selected(CGUIListBox* list)
{
    const int index = SelectedIndex(list);
    // The pointer leads into the vector: collecting again invalidates it, and a sort may put
    // another type behind it.
    return index >= 0 && size_t(index) < rows.size() ? &rows[size_t(index)] : nullptr;
}

void CTypeRows::Mark(CGUIListBox* list, bool marked, bool clearSelection)
{
    if (!list)
        return;
    if (clearSelection)
        list->SelectItem(-1, false);
    const int selected = SelectedIndex(list);
    for (int i = 0; i < list->GetItemCount(); ++i)
        if (clearSelection || i != selected)
            list->GetItem(i)->SetSelectedState(marked);
}

void CTypeRows::UpdateSelected(CGUIListBox* list, const CBuildingTypes* types, bool factory)
{
    SSheetListRow* row = Selected(list);
    const CBuildingType* type = row ? TypeAt(types, row->id) : nullptr;
    if (!type)
        return;
    // Busy follows the queue of the page's own kind: for a factory page a waiting research job
    // does not count.
    row->busy = (factory ? !type->manufactureQueue.empty() : !type->researchQueue.empty()) ? 1 : 0;
    // The rows are not sorted again even if time is the sort key, because the row must stay at the
    // index of its list item.
    row->time = type->GetCurrentEta();
    olk::CLocString eta;
    FormatDuration(row->time, eta, false);
    SetText(Find(list->GetSelectedItem(), m_controls.eta), eta);
}

} // namespace sheettools
