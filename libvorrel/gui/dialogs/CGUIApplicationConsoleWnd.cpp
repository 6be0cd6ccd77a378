/*
 * Builds the console window from its definition file, finds its parts by name and routes lines and
 * events between them. Printed text goes straight to the terminal, while coloured lines wait in
 * m_pending until OnUpdate finds the log tab selected and the list empty, short enough to fit or
 * scrolled to its end. Events from the children reach their methods through m_bindings, which the
 * constructor fills and the destructor frees. The terminal and the log may be absent from the
 * definition, so their pointers are tested before use.
 */
#include "libvorrel/gui/dialogs/CGUIApplicationConsoleWnd.h"

#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/controls/CGUIScrollPanel.h"
#include "libvorrel/gui/controls/CGUITabSheet.h"
#include "libvorrel/gui/dialogs/CGUITerminal.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/gui/windows/GUIScreen.h"

#include <cstring>

namespace {

constexpr int EVENT_TAB_CHOSEN = 3;
constexpr int CONSOLE_LOG_TAB = 1;
constexpr int DUMMY_STYLE_CONSOLE = 5;
constexpr int HOVER_ACTIVATE_AND_RAISE = 2;
constexpr int MIN_SIDE = 116;

// The lines of a list scroll through its panel: the panel clips them to its own rectangle, so that a
// line scrolled out of the list is not drawn over whatever lies above or below the list. A panel
// the definition gave a clip rectangle of its own keeps it.
void ClipListLines(CGUIListBox* list)
{
    CGUIScrollPanel* panel = list ? list->GetItemContainer() : nullptr;
    if (!panel)
        return;
    // A clip size with either side at 0 counts as no rectangle: a panel of 300 by 200 with a clip
    // of 300 by 0 gets 0, 0, 300, 200.
    if (panel->GetClipWidth() <= 0 || panel->GetClipHeight() <= 0)
        panel->SetClipRect(0, 0, panel->GetWidth(), panel->GetHeight());
    panel->SetClippingEnabled(true);
    panel->UpdateClipRects();
    list->UpdateLayout();
}

}   // namespace

CGUIApplicationConsoleWnd::CGUIApplicationConsoleWnd(const char* fileName, GUIScreen* desktop) : CGUIWnd(desktop)
{
    // The qualified name shows which version runs: during construction an override in a derived
    // class would not be called. The bindings name their senders, so they can be made before the
    // children are looked up.
    CGUIApplicationConsoleWnd::RegisterHandlers();
    Hide();
    LoadDefinition(fileName);
    SetDummyStyle(DUMMY_STYLE_CONSOLE);
    if (GUIWndManager* manager = GetWindowManager())
        manager->OpenWindow(this);
    m_terminal = FindChildOfClass<CGUITerminal>("Terminal", "CGUITerminal");
    if (m_terminal)
        m_terminal->SetAutoResize(true, true);
    m_consoleLog = FindChildOfClass<CGUIListBox>("_ConsoleLog", "CGUIListBox");
    if (m_consoleLog)
        m_consoleLog->Clear();
    for (const char* name : {"_TabSheet", "_SheetList", "Sheet 0", "Sheet 1", "Sheet 2"})
        if (CGUIWnd* part = FindChildOfClass<CGUIWnd>(name, "CGUIWnd"))
            part->SetAutoResize(true, true);
    if (m_consoleLog)
        m_consoleLog->SetAutoResize(true, true);
    ClipListLines(m_terminal ? m_terminal->GetMessageLog() : nullptr);
    ClipListLines(m_consoleLog);
    if (CGUIWnd* treeLog = FindChildOfClass<CGUIWnd>("TreeLog", "CGUIWnd"))
        treeLog->SetAutoResize(true, true);
    SetDragEnabled(true);
    SetStaysInFront(true);
    SetMinSize(MIN_SIDE, MIN_SIDE);
    // The limit is taken once, from the desktop's client size at construction.
    if (desktop)
        SetMaxSize(desktop->GetClientWidth(), desktop->GetClientHeight());
    SetHoverActivation(HOVER_ACTIVATE_AND_RAISE);
}

CGUIApplicationConsoleWnd::~CGUIApplicationConsoleWnd()
{
    CGUIApplicationConsoleWnd::FreeHandlers();
}

const char* CGUIApplicationConsoleWnd::GetClassName() const
{
    return "CGUIApplicationConsoleWnd";
}

bool CGUIApplicationConsoleWnd::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUIApplicationConsoleWnd") == 0;
}

bool CGUIApplicationConsoleWnd::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIWnd") == 0) || CGUIWnd::IsDerivedFrom(name);
}

// ---- Bindings ------------------------------------------------------------------------------------

void CGUIApplicationConsoleWnd::RegisterHandlers()
{
    // The table owns these objects until FreeHandlers. A second call without freeing first would
    // enter both bindings twice.
    m_bindings.push_back(new CGUICmdBinding(this, &CGUIApplicationConsoleWnd::OnLineEntered,
                                            CGUITerminal::TE_LINE_ENTERED, "Terminal"));
    m_bindings.push_back(new CGUICmdBinding(this, &CGUIApplicationConsoleWnd::OnTabChanged, EVENT_TAB_CHOSEN,
                                            "_TabSheet"));
}

void CGUIApplicationConsoleWnd::FreeHandlers()
{
    // Clearing alone would drop the pointers and leak the entries; the clear afterwards leaves no
    // dangling ones in the table.
    FreeNamedEntries(m_bindings);
    m_bindings.clear();
}

bool CGUIApplicationConsoleWnd::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    return HandleBoundEvent(m_bindings, senderName, type, sender);
}

void CGUIApplicationConsoleWnd::OnLineEntered(CGUIHierarchyObject* /*sender*/)
{
    // The command carries the window but no text; the line itself is fetched through GetLastLine.
    if (GUIScreen* desktop = GetDesktop())
        desktop->PostCommand(0, this);
}

void CGUIApplicationConsoleWnd::OnTabChanged(CGUIHierarchyObject* /*sender*/)
{
    auto* tabs = FindChildOfClass<CGUITabSheet>("_TabSheet", "CGUITabSheet");
    // The edit line is activated only when the tab sheet has no active sheet or cannot be found.
    if (tabs && tabs->GetActiveSheet())
        return;
    if (CGUICmdTarget* edit = FromObject(FindChild("_EditLine")))
        edit->PropagateToRoot(true);
}

// ---- Lines ---------------------------------------------------------------------------------------

void CGUIApplicationConsoleWnd::Print(const olk::CWString& text, bool hypertext)
{
    olk::CLocString line;
    line.SetText(text);
    PrintLine(line, hypertext);
}

void CGUIApplicationConsoleWnd::PrintLine(const olk::CLocString& text, bool hypertext)
{
    if (m_terminal)
        m_terminal->AddLine(text, hypertext);
}

olk::CWString CGUIApplicationConsoleWnd::GetLastLine()
{
    olk::CLocString line(m_terminal ? m_terminal->GetLastLine() : olk::CAString());
    line.SetTextFromKey();
    return line.GetText();
}

void CGUIApplicationConsoleWnd::AddPendingLine(const olk::CLocString& text, uint16_t attributes)
{
    m_pending.push_back({text, attributes});
}

void CGUIApplicationConsoleWnd::AttributeColour(uint16_t attributes, int& r, int& g, int& b)
{
    // The bright bit only scales colours whose own bit is set: 0xC0 gives 255, 0, 0, while 0x60
    // gives 128, 128, 0 and 0x80 alone gives black.
    const int on = (attributes & ATTR_BRIGHT) ? 255 : 128;
    r = (attributes & ATTR_RED) ? on : 0;
    g = (attributes & ATTR_GREEN) ? on : 0;
    b = (attributes & ATTR_BLUE) ? on : 0;
}

void CGUIApplicationConsoleWnd::FlushPending()
{
    bool added = false;
    if (m_consoleLog)
        for (const PendingLine& line : m_pending) {
            int r = 0, g = 0, b = 0;
            AttributeColour(line.attributes, r, g, b);
            CGUIControl* item = m_consoleLog->AddItem("_Item", "_Item", line.text, false, false, -1);
            if (!item)
                continue;
            item->SetImmediateCaption(true);
            item->SetTextColorAll(r, g, b);
            added = true;
        }
    if (added) {
        // Position 1 is the end of the list and also what OnUpdate tests for, so lines queued
        // later are let in as well.
        m_consoleLog->SetScroll(1.0f);
        m_consoleLog->ResetScroll();
    }
    // Emptied in every case: a line whose item could not be made is dropped and not tried again,
    // and so is the whole queue when there is no list.
    m_pending.clear();
}

// ---- Frame ---------------------------------------------------------------------------------------

bool CGUIApplicationConsoleWnd::Show()
{
    if (CGUICmdTarget* edit = FromObject(FindChild("_EditLine")))
        edit->PropagateToRoot(true);
    return CGUIDrawable::Show();
}

void CGUIApplicationConsoleWnd::OnUpdate()
{
    auto* tabs = FindChildOfClass<CGUITabSheet>("_TabSheet", "CGUITabSheet");
    if (!tabs || tabs->GetSelectedIndex() != CONSOLE_LOG_TAB || !m_consoleLog)
        return;
    // A log whose lines all fit has no end to scroll away from: it takes the lines at once.
    const bool fits = m_consoleLog->GetTotalLength() <= m_consoleLog->GetVisibleLength();
    // A reader who has scrolled up, say to 0.5, keeps a still view: the lines stay queued in order
    // until the position is exactly 1 again or FlushPending is called directly.
    if (m_consoleLog->GetItemCount() == 0 || fits || m_consoleLog->GetScrollPosition() == 1.0f)
        FlushPending();
}
