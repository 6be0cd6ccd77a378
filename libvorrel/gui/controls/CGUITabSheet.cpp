/*
 * Pairs a radio button of tabs with a control holding the sheets: tab number i belongs to child i
 * of the sheet list. A selection change reaches HandleEvent, is matched against the bindings and
 * ends in ShowSelectedSheet, which hides the sheets, shows the matching one and tells the parent.
 * Both lists are children with fixed names, which the event binding and the copy constructor rely
 * on. The member pointers to them may be null, and the page methods then do nothing or report no
 * selection.
 */
#include "libvorrel/gui/controls/CGUITabSheet.h"

#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/controls/CGUIRadioButton.h"

#include <cstring>

namespace {

enum TabSheetChild { TC_CONTROL = 1, TC_RADIOBUTTON = 2 };

// The id of TABSHEET among the child keywords of a CONTROLS section.
constexpr int CHILD_TABSHEET = 19;

KeywordTable& TabSheetChildTable()
{
    static KeywordTable table = {{TC_CONTROL, "CONTROL"}, {TC_RADIOBUTTON, "RADIOBUTTON"}};
    return table;
}

// Checks the class name before the static_cast; null or an object of another class gives null.
CGUIRadioButton* AsRadioButton(CGUIHierarchyObject* object)
{
    if (!object || !(object->IsClass("CGUIRadioButton") || object->IsDerivedFrom("CGUIRadioButton")))
        return nullptr;
    return static_cast<CGUIRadioButton*>(object);
}

}

CGUITabSheet::CGUITabSheet(CGUIWnd* parent) : CGUIControl(parent)
{
    // The qualified name picks this class's version explicitly, as a derived object does not exist
    // yet while this constructor runs.
    CGUITabSheet::BuildBindings();
}

CGUITabSheet::CGUITabSheet(const CGUITabSheet& source) : CGUIControl(source)
{
    // The pointers must refer to the copy's own children, so they are looked up by name instead of
    // being taken from the source.
    m_tabList = AsRadioButton(FindDirectChild("_TabList"));
    m_sheetList = AsControl(FindDirectChild("_SheetList"));
    // Bindings hold a pointer to their target object, so the copy needs a set of its own; shared
    // ones would call back into the source.
    CGUITabSheet::BuildBindings();
}

CGUITabSheet::~CGUITabSheet()
{
    CGUITabSheet::FreeBindings();
}

const char* CGUITabSheet::GetClassName() const
{
    return "CGUITabSheet";
}

bool CGUITabSheet::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUITabSheet") == 0;
}

bool CGUITabSheet::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

// ---- Bindings ------------------------------------------------------------------------------------

void CGUITabSheet::BuildBindings()
{
    // Matches on both the event and the sender's name, so the radio button must be called
    // "_TabList" for a tab change to arrive.
    m_bindings.push_back(new CGUICmdBinding(this, &CGUITabSheet::OnTabSelected,
                                            CGUIRadioButton::RE_SELECTION_CHANGED, "_TabList"));
}

void CGUITabSheet::FreeBindings()
{
    FreeNamedEntries(m_bindings);
    // Emptying the list leaves no released entry behind, so calling FreeBindings again finds
    // nothing to free.
    m_bindings.clear();
}

bool CGUITabSheet::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    return HandleBoundEvent(m_bindings, senderName, type, sender);
}

void CGUITabSheet::OnTabSelected(CGUIHierarchyObject* /*sender*/)
{
    ShowSelectedSheet(true);
}

// ---- Pages ---------------------------------------------------------------------------------------

int CGUITabSheet::GetSelectedIndex() const
{
    return m_tabList ? m_tabList->GetSelectedIndex() : -1;
}

CGUIControl* CGUITabSheet::GetActiveSheet() const
{
    const int index = GetSelectedIndex();
    // The tab and sheet counts may differ. With three tabs and two sheets, selecting tab 2 gives
    // null, because sheet indices end at 1.
    if (!m_sheetList || index < 0 || index >= m_sheetList->GetChildCount())
        return nullptr;
    return AsControl(m_sheetList->GetChild(index));
}

void CGUITabSheet::SelectSheetByName(const char* name)
{
    if (!m_sheetList || !m_tabList || !name)
        return;
    for (int i = 0; i < m_sheetList->GetChildCount(); ++i) {
        if (m_sheetList->GetChild(i)->GetName() == name) {
            // Only the tab is checked; the visibility of the sheets is not touched here. The first
            // sheet with the name wins, and an unknown name leaves the selection alone.
            m_tabList->SetItemChecked(i, true);
            return;
        }
    }
}

void CGUITabSheet::ShowSelectedSheet(bool notify)
{
    if (!m_sheetList)
        return;
    // Hiding comes before the lookup of the active sheet, so without a valid selection the sheets
    // stay hidden and the parent gets no event.
    for (int i = 0; i < m_sheetList->GetChildCount(); ++i)
        if (CGUICmdTarget* page = FromObject(m_sheetList->GetChild(i)))
            page->Hide();
    CGUIControl* page = GetActiveSheet();
    if (!page)
        return;
    page->Show();
    if (notify)
        if (CGUIHierarchyObject* parent = GetParent(); parent && parent != this)
            if (CGUICmdTarget* target = FromObject(parent))
                target->HandleEvent(GetNameText(), TE_SHEET_SHOWN, page);
}

void CGUITabSheet::RefreshLook()
{
    // Both lists are required: if one is missing, the base refresh is skipped as well.
    if (!m_tabList || !m_sheetList)
        return;
    // Passes true, so a refresh also tells the parent which sheet is showing, even when the
    // selection has not changed.
    ShowSelectedSheet(true);
    CGUIControl::RefreshLook();
}

// ---- Definition ----------------------------------------------------------------------------------

int CGUITabSheet::ReadChild(Loader& loader)
{
    loader.SetKeywordTable(TabSheetChildTable());
    const int keyword = loader.ReadKeyword();
    if (keyword != TC_CONTROL && keyword != TC_RADIOBUTTON)
        return 0;
    CGUIControl* child = keyword == TC_CONTROL ? new CGUIControl(this) : new CGUIRadioButton(this);
    if (child->ReadDefinition(loader) == -1) {
        // The child has not joined the tree yet, so nothing else would delete it after a failed
        // read.
        delete child;
        return -1;
    }
    if (keyword == TC_CONTROL) {
        // Named after the definition has been read, so the fixed name replaces one the definition
        // may have set.
        child->SetName("_SheetList");
        m_sheetList = child;
    } else {
        child->SetName("_TabList");
        m_tabList = static_cast<CGUIRadioButton*>(child);
    }
    AddChild(child, true);
    return 1;
}

int CGUITabSheet::ReadProperty(Loader& /*loader*/)
{
    // There are no property keywords of its own, and 0 reports that nothing was handled.
    return 0;
}

void CGUITabSheet::WriteHeader(MDSOutStream& stream)
{
    stream.SetKeywordTable(GUIChildKeywordTable());
    stream.WriteKeyword(CHILD_TABSHEET);
}

void CGUITabSheet::MemoryReport(MemoryUsageReport& report)
{
    MemoryUsageReport parts;
    CGUIControl::MemoryReport(parts);
    report.Merge(parts);
    // Counts the binding objects themselves, because the vector holds only pointers to them.
    report.Add(static_cast<uint32_t>(sizeof(CGUITabSheet) - sizeof(CGUIControl) +
                                     m_bindings.size() * sizeof(CGUICmdBinding)),
               "GUITabSheet");
    if (m_tabList)
        m_tabList->MemoryReport(report);
    if (m_sheetList)
        m_sheetList->MemoryReport(report);
}

CGUIControl* CGUITabSheet::Clone()
{
    return new CGUITabSheet(*this);
}
