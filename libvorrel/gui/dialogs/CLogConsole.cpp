/*
 * Mirrors an event log into a list box and lets a button roll the console up. OnRefresh looks up
 * the child parts, and until it has found the list nothing is printed. OnUpdate then compares the
 * log with m_shownCount: a log that only grew has its new entries appended through AddEntry, while
 * a changed or shortened one is printed anew by RebuildAll. Both paths clear the entries' new
 * flags and store the count for the next comparison.
 */
#include "libvorrel/gui/dialogs/CLogConsole.h"

#include "libvorrel/gui/windows/CGUIDraggingEdge.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/text/CGUITextModel.h"
#include "olk/CLocString.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int EVENT_CLICK = 5;
constexpr int MAX_HEIGHT = 240;
constexpr int LIST_MIN_SIDE = 20;

}   // namespace

CLogConsole::CLogConsole(CGUIWnd* parent) : CGUIControl(parent)
{
    CLogConsole::RegisterHandlers();
    MakeContainer();
    SetPasses(true, m_canvasPass, m_postPass);
}

CLogConsole::CLogConsole(const CLogConsole& source) : CGUIControl(source), m_eventLog(source.m_eventLog)
{
    SetPasses(true, m_canvasPass, m_postPass);
}

CLogConsole::~CLogConsole()
{
    CLogConsole::FreeHandlers();
}

const char* CLogConsole::GetClassName() const
{
    return "CLogConsole";
}

bool CLogConsole::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CLogConsole") == 0;
}

bool CLogConsole::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

// ---- Bindings ------------------------------------------------------------------------------------

void CLogConsole::RegisterHandlers()
{
    m_bindings.push_back(new CGUICmdBinding(this, &CLogConsole::ToggleRollUp, EVENT_CLICK, "ButtonUnrollConsole"));
}

void CLogConsole::FreeHandlers()
{
    FreeNamedEntries(m_bindings);
    m_bindings.clear();
}

bool CLogConsole::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    return HandleBoundEvent(m_bindings, senderName, type, sender);
}

void CLogConsole::ToggleRollUp(CGUIHierarchyObject* /*sender*/)
{
    // The casts give the three pointers the one common type that the braced list needs. The button
    // is not among these parts, so it is not hidden along with them and can unroll the console
    // again.
    for (CGUIWnd* part : {static_cast<CGUIWnd*>(m_list), static_cast<CGUIWnd*>(m_container),
                          static_cast<CGUIWnd*>(m_edge)}) {
        if (!part)
            continue;
        if (m_rolledUp)
            part->Show();
        else
            part->Hide();
    }
    m_rolledUp = !m_rolledUp;
}

// ---- Entries -------------------------------------------------------------------------------------

void CLogConsole::AddEntry(const olk::CLocString& text)
{
    if (!m_list || !m_eventLog)
        return;
    // One row goes for each row added, and only above the maximum: with a maximum of 100 the list
    // settles at 101 rows.
    if (m_list->GetItemCount() > m_eventLog->GetMaxEventsToPrint())
        m_list->RemoveItem(0);
    CGUIControl* item = m_list->AddItemWithCaption("Label", "Label", text);
    if (!item)
        return;
    // The text model is rebuilt before the height is read, so that the row is sized for the new
    // text.
    if (CGUITextModel* model = item->GetTextModel())
        model->Rebuild();
    item->SetHeight(item->GetTextHeight());
    m_list->SetScroll(1.0f);
}

void CLogConsole::RebuildAll()
{
    if (!m_list || !m_eventLog)
        return;
    m_list->Clear();
    m_eventLog->TrimToMax();
    // Taken after the trimming, since removing old entries can shift the indices. A negative index
    // means that there is nothing to print.
    const int first = m_eventLog->FirstVisibleIndex();
    if (first >= 0)
        for (int i = first; i < m_eventLog->GetEntryCount(); ++i) {
            if (m_eventLog->IsEntryShown(i))
                AddEntry(m_eventLog->ComposeText(i));
            // Hidden entries lose the flag as well; otherwise the next update would take them for
            // new again.
            m_eventLog->ClearEntryNew(i);
        }
    m_shownCount = m_eventLog->GetEntryCount();
}

// ---- Refresh and update --------------------------------------------------------------------------

void CLogConsole::OnRefresh()
{
    m_list = FindChildOfClass<CGUIListBox>("ListboxConsole", "CGUIListBox");
    m_container = FindChildOfClass<CGUIControl>("ContainerBazmeks", "CGUIControl");
    m_edge = FindChildOfClass<CGUIDraggingEdge>("DraggingEdge", "CGUIDraggingEdge");
    if (m_list)
        m_list->Clear();
    for (int i = 0; i < GetChildCount(); ++i)
        if (CGUIHierarchyObject* child = GetChild(i); child->IsClass("CGUIWnd") || child->IsDerivedFrom("CGUIWnd"))
            static_cast<CGUIWnd*>(child)->SetAutoResize(true, true);
    // Width is fixed by equal minimum and maximum, and the present height becomes the lower limit:
    // a console of 600 by 80 stays 600 wide and can grow from 80 to 240.
    SetMinSize(GetWidth(), GetHeight());
    SetMaxSize(GetWidth(), MAX_HEIGHT);
    if (m_list)
        m_list->SetMinSize(LIST_MIN_SIDE, LIST_MIN_SIDE);
}

void CLogConsole::OnUpdate()
{
    if (!m_list || !m_eventLog)
        return;
    // Appending works only while the rows already printed still match the log; fewer entries than
    // last time mean that some were removed. With 53 entries and a first new index of 50, entries
    // 50 to 52 are handled.
    if (!m_eventLog->IsChanged() && m_eventLog->GetEntryCount() >= m_shownCount) {
        for (int i = std::max(0, m_eventLog->FirstNewIndex()); i < m_eventLog->GetEntryCount(); ++i) {
            if (m_eventLog->IsEntryShown(i))
                AddEntry(m_eventLog->ComposeText(i));
            m_eventLog->ClearEntryNew(i);
        }
        m_shownCount = m_eventLog->GetEntryCount();
        return;
    }
    RebuildAll();
    // RebuildAll leaves the changed flag alone; if it stayed set, every update would rebuild the
    // whole list.
    m_eventLog->ClearChanged();
}

CGUIControl* CLogConsole::Clone()
{
    return new CLogConsole(*this);
}
