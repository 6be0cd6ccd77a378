#pragma once

// What the research and manufacture pages of the base management window share: their list of
// laboratory or factory types (collected from the player's bases and the intrinsic types, sorted,
// shown, marked and selected by type), the copying of the "ContainerIcons" templates, number texts,
// button states and the resources panel. Both pages find every control by name below the window.
// Main thread only.

#include "game/stratgui/WndDisplayHelpers.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CBaseManagementWnd;
class CBuildingType;
class CBuildingTypes;
class CGeosphere;
class CGUIHierarchyObject;
class CGUIListBox;
class CGUIWnd;
class CResourcePool;

namespace sheettools {

// The named control below the parent, null when there is none (or no parent).
CGUIWnd* Find(const CGUIHierarchyObject* parent, const char* name);
CGUIListBox* FindList(const CGUIHierarchyObject* parent, const char* name);
// The list's selected item index, -1 without a list or a selection.
int SelectedIndex(CGUIListBox* list);

void SetText(CGUIWnd* control, const olk::CLocString& text);
// "%d" of the value, clamped to the 32-bit range.
void SetNumberText(CGUIWnd* control, int64_t value);
// The control takes the model of the named template of "ContainerIcons" in its top window and,
// when that template has one, its tooltip; null or a missing template: the empty model.
void CopyIcon(CGUIWnd* control, const char* templateName);
void SetEnabled(const CGUIHierarchyObject* parent, const char* name, bool enabled);
// The three "LabelHuman", "LabelCyber", "LabelPsionic" of a panel.
void ShowAmounts(CGUIWnd* panel, int64_t human, int64_t cyber, int64_t psionic);
void ShowPool(CGUIWnd* panel, const CResourcePool& pool);
// The list shown with the caption and, when there is one, the text as its one row (from the
// template "text", named rowName) fitted to its height; scrolled to the top.
void ShowInfo(CGUIListBox* list, const olk::CLocString& caption, const olk::CLocString* text, const char* rowName);

// A page's filter check box and the byte of its filter record.
template <class Filters>
struct SFilterBox
{
    const char* name;
    uint8_t Filters::*value;
};
// The record to the check boxes (each set with notification) and back from them.
void SetCheck(const CGUIHierarchyObject* parent, const char* name, bool checked);
bool IsChecked(const CGUIHierarchyObject* parent, const char* name, bool otherwise);
template <class Filters, size_t N>
void WriteFilters(const CGUIHierarchyObject* parent, const SFilterBox<Filters> (&boxes)[N], const Filters& filters)
{
    for (const SFilterBox<Filters>& box : boxes)
        SetCheck(parent, box.name, filters.*box.value != 0);
}
template <class Filters, size_t N>
void ReadFilters(const CGUIHierarchyObject* parent, const SFilterBox<Filters> (&boxes)[N], Filters& filters)
{
    for (const SFilterBox<Filters>& box : boxes)
        filters.*box.value = IsChecked(parent, box.name, filters.*box.value != 0) ? 1 : 0;
}

// The building type at the index, null for -1 or an index past the list.
const CBuildingType* TypeAt(const CBuildingTypes* types, int index);
CBuildingType* TypeAt(CBuildingTypes* types, int index);

// The names of one page's type rows.
struct SRowControls
{
    const char* list;       // the list box
    const char* icon;       // the type's icon
    const char* quantity;   // its active buildings
    const char* busyIcon;   // working or idle
    const char* eta;        // time left of its first job
};

// The laboratory or factory types a page lists, one row each, in display order: row i of the list
// box is rows[i].
class CTypeRows
{
public:
    explicit CTypeRows(const SRowControls& controls) : m_controls(controls) {}

    // The types of the working buildings of every active base in an area the player owns, then the
    // intrinsic types, each once, sorted.
    void Collect(CGeosphere* globe, bool factories);
    // The list emptied (its selection cleared quietly) and refilled from the rows.
    void Fill(CGUIListBox* list, const CBuildingTypes* types);
    // A new key (rows re-sorted, true) or the same (false).
    bool SetSortKey(int key);
    void Sort();
    // The row of the type, -1 when no row has it.
    int RowOfType(int type) const;
    // The selected row, null without one.
    SSheetListRow* Selected(CGUIListBox* list);
    // Clearing: the list's selection cleared without notification. Then every row takes the marked
    // look, except the selected one when not clearing.
    void Mark(CGUIListBox* list, bool marked, bool clearSelection);
    // The selected row's busy flag and time from its type; its time text refreshed.
    void UpdateSelected(CGUIListBox* list, const CBuildingTypes* types, bool factory);

    std::vector<SSheetListRow> rows;
    int sortKey = 0;
    bool ascending = true;

private:
    void FillRow(CGUIWnd* item, const SSheetListRow& row, const CBuildingTypes* types) const;

    SRowControls m_controls;
};

} // namespace sheettools
