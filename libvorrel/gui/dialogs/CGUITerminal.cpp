/*
 * Gives a window a command line with a message log and a history. Loading a definition takes an
 * edit and a list box as children under fixed names, which the bindings and the copy constructor
 * rely on. Enter in the edit echoes the line to the log, clears the log or notifies the parent,
 * then stores the line in the history; Up, Down and Escape move within that history. Either child
 * may be absent, so the methods test their pointers before use.
 */
#include "libvorrel/gui/dialogs/CGUITerminal.h"

#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/controls/CGUIEdit.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/text/CGUITextModel.h"

#include <cstring>

namespace {

enum TerminalChild { TK_EDIT = 1, TK_LISTBOX = 2 };

// The id of TERMINAL among the child keywords of a CONTROLS section.
constexpr int CHILD_TERMINAL = 22;

KeywordTable& TerminalChildTable()
{
    static KeywordTable table = {{TK_EDIT, "EDIT"}, {TK_LISTBOX, "LISTBOX"}};
    return table;
}

CGUIListBox* AsListBox(CGUIHierarchyObject* object)
{
    if (!object || !(object->IsClass("CGUIListBox") || object->IsDerivedFrom("CGUIListBox")))
        return nullptr;
    return static_cast<CGUIListBox*>(object);
}

olk::CLocString Widened(const olk::CAString& text)
{
    olk::CLocString line(text);
    line.SetTextFromKey();
    return line;
}

}

CGUITerminal::CGUITerminal(CGUIWnd* parent) : CGUIControl(parent)
{
    CGUITerminal::RegisterHandlers();
}

CGUITerminal::CGUITerminal(const CGUITerminal& source) : CGUIControl(source)
{
    // The pointers are looked up by name among the copy's own children; taken from the source they
    // would point into the other terminal. The history is not copied, and the handlers are
    // registered anew because a binding holds its target.
    m_editLine = CGUIEdit::AsEdit(FindDirectChild("_EditLine"));
    m_messageLog = AsListBox(FindDirectChild("_MessageLog"));
    CGUITerminal::RegisterHandlers();
}

CGUITerminal::~CGUITerminal()
{
    CGUITerminal::FreeHandlers();
}

const char* CGUITerminal::GetClassName() const
{
    return "CGUITerminal";
}

bool CGUITerminal::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUITerminal") == 0;
}

bool CGUITerminal::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

// ---- Bindings ------------------------------------------------------------------------------------

void CGUITerminal::RegisterHandlers()
{
    m_bindings.push_back(new CGUICmdBinding(this, &CGUITerminal::OnEnter, CGUIEdit::EV_ENTER, "_EditLine"));
    m_bindings.push_back(new CGUICmdBinding(this, &CGUITerminal::HistoryBack, CGUIEdit::EV_UP, "_EditLine"));
    m_bindings.push_back(new CGUICmdBinding(this, &CGUITerminal::HistoryForward, CGUIEdit::EV_DOWN, "_EditLine"));
    m_bindings.push_back(new CGUICmdBinding(this, &CGUITerminal::OnEscape, CGUIEdit::EV_ESCAPE, "_EditLine"));
}

void CGUITerminal::FreeHandlers()
{
    FreeNamedEntries(m_bindings);
    m_bindings.clear();
}

bool CGUITerminal::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    return HandleBoundEvent(m_bindings, senderName, type, sender);
}

// ---- Lines and history ---------------------------------------------------------------------------

void CGUITerminal::AddLine(const olk::CLocString& text, bool hypertext)
{
    if (!m_messageLog)
        return;
    CGUIControl* item = m_messageLog->AddItemWithCaption("_Item", "_Item", text);
    if (item && hypertext)
        if (CGUITextModel* model = item->GetTextModel())
            model->SetHypertext(true);
    m_messageLog->SetScroll(1.0f);
}

void CGUITerminal::OnEnter(CGUIHierarchyObject* /*sender*/)
{
    if (!m_editLine)
        return;
    const olk::CLocString caption = m_editLine->GetCaption();
    olk::CAString text;
    caption.GetTextAnsi(text);
    // Echoed before the line is acted on, so that what the parent adds in response stands below
    // it. For "clear log" the echo is wiped along with the rest.
    AddLine(caption, false);
    if (std::strcmp(text.c_str(), "clear log") == 0) {
        if (m_messageLog)
            m_messageLog->Clear();
    } else if (CGUIHierarchyObject* parent = GetParent(); parent && parent != this) {
        if (CGUICmdTarget* target = FromObject(parent))
            target->HandleEvent(GetNameText(), TE_LINE_ENTERED, this);
    }
    m_lastLine = text;
    m_history.push_back(text);
    // One past the newest entry, so the first Up lands on the line just entered: with 3 entries
    // the index is 3 and Up makes it 2.
    m_historyIndex = static_cast<int>(m_history.size());
    m_editLine->SetCaption(olk::CLocString(), false);
}

void CGUITerminal::HistoryBack(CGUIHierarchyObject* /*sender*/)
{
    if (m_historyIndex > 0) {
        --m_historyIndex;
        ShowHistoryEntry();
    }
}

void CGUITerminal::HistoryForward(CGUIHierarchyObject* /*sender*/)
{
    // Stops at the newest entry: with 3 entries, index 2 gives 3 < 3, which is false. Down thus
    // doesn't bring back an empty line; Escape does.
    if (m_historyIndex + 1 < static_cast<int>(m_history.size())) {
        ++m_historyIndex;
        ShowHistoryEntry();
    }
}

void CGUITerminal::ShowHistoryEntry()
{
    if (!m_editLine || m_historyIndex < 0 || m_historyIndex >= static_cast<int>(m_history.size()))
        return;
    m_editLine->SetCaption(Widened(m_history[static_cast<size_t>(m_historyIndex)]), false);
}

void CGUITerminal::OnEscape(CGUIHierarchyObject* /*sender*/)
{
    if (m_editLine)
        m_editLine->SetCaption(olk::CLocString(), false);
    m_historyIndex = static_cast<int>(m_history.size());
}

void CGUITerminal::ShowAndFocus()
{
    if (m_editLine)
        m_editLine->PropagateToRoot(true);
    Show();
}

// ---- Look and resizing ---------------------------------------------------------------------------

void CGUITerminal::RefreshLook()
{
    if (!m_editLine || !m_messageLog)
        return;
    m_messageLog->Clear();
    m_editLine->SetForbiddenChars(u"`~");
    m_editLine->SetCaption(olk::CLocString(), false);
    CGUIControl::RefreshLook();
}

void CGUITerminal::OnParentResized(int dx, int dy, int& dw, int& dh, bool restart)
{
    if (ResizeBy(dx, dy, dw, dh, restart))
        return;
    if (m_editLine) {
        // The log keeps its place and grows both ways, while the edit moves down and only widens:
        // dw = 20, dh = 10 shifts the edit by 10 and widens it by 20. Copies are passed because
        // the sizes go by reference, and a change made for the edit must not reach the log.
        int editDw = dw, editDh = 0;
        m_editLine->OnParentResized(0, dh, editDw, editDh, restart);
    }
    if (m_messageLog) {
        m_messageLog->OnParentResized(0, 0, dw, dh, restart);
    }
}

void CGUITerminal::SetAutoResize(bool on, bool withLog)
{
    CGUIControl::SetAutoResize(on, withLog);
    if (withLog && m_messageLog)
        m_messageLog->SetAutoResize(on, withLog);
}

// ---- Definition ----------------------------------------------------------------------------------

int CGUITerminal::ReadChild(Loader& loader)
{
    loader.SetKeywordTable(TerminalChildTable());
    const int keyword = loader.ReadKeyword();
    if (keyword != TK_EDIT && keyword != TK_LISTBOX) {
        // Puts the keyword back so that the base can read it again and handle the children it
        // knows.
        loader.PushBack();
        return CGUIControl::ReadChild(loader);
    }
    CGUIControl* child = nullptr;
    if (keyword == TK_EDIT)
        child = new CGUIEdit(this);
    else
        child = new CGUIListBox(this);
    // Read before the old part is touched, so a failed block leaves the current one in place. The
    // new child hasn't been added yet and must be deleted here.
    if (child->ReadDefinition(loader) == -1) {
        delete child;
        return -1;
    }
    // A second block of the same part replaces the first.
    CGUIHierarchyObject* old = FindDirectChild(keyword == TK_EDIT ? "_EditLine" : "_MessageLog");
    if (old) {
        // Taken out of the child list before deletion, so that no freed pointer stays there; the
        // member pointer is replaced just below.
        RemoveChild(old);
        delete old;
    }
    if (keyword == TK_EDIT) {
        // Replaces any name from the definition, since the bindings and the copy constructor
        // search for this one.
        child->SetName("_EditLine");
        m_editLine = static_cast<CGUIEdit*>(child);
    } else {
        child->SetName("_MessageLog");
        m_messageLog = static_cast<CGUIListBox*>(child);
    }
    AddChild(child, true);
    return 1;
}

void CGUITerminal::WriteHeader(MDSOutStream& stream)
{
    stream.SetKeywordTable(GUIChildKeywordTable());
    // The id has meaning only in the table chosen on the line before, so the two calls belong
    // together.
    stream.WriteKeyword(CHILD_TERMINAL);
}

void CGUITerminal::MemoryReport(MemoryUsageReport& report)
{
    MemoryUsageReport parts;
    CGUIControl::MemoryReport(parts);
    report.Merge(parts);
    if (m_editLine)
        m_editLine->MemoryReport(report);
    if (m_messageLog)
        m_messageLog->MemoryReport(report);
    size_t own = sizeof(CGUITerminal) - sizeof(CGUIControl) + m_bindings.size() * sizeof(CGUICmdBinding);
    // Counts each line with its terminating zero: "help" adds 5 bytes.
    for (const olk::CAString& line : m_history)
        own += static_cast<size_t>(line.GetLength()) + 1;
    report.Add(static_cast<uint32_t>(own), "GUITerminal");
}

CGUIControl* CGUITerminal::Clone()
{
    return new CGUITerminal(*this);
}
