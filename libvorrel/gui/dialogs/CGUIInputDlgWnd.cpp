/*
 * Asks the user for one line of text in a modal box built on the message box. The caller's string
 * travels through a run: SetExtra stores the pointer, Show copies the text into the edit, and
 * EndModal writes the edit's text back and drops the pointer. The inherited DoModal calls the
 * first two in this order and reaches the last through a pressed button. Clicks and the edit's
 * Enter and Escape are looked up in a binding table of this class, not in the base's.
 */
#include "libvorrel/gui/dialogs/CGUIInputDlgWnd.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/controls/CGUIEdit.h"
#include "libvorrel/gui/text/CGUITextModel.h"

#include <cstring>

namespace {

// The input box the program holds as text; one component per line here.
const char INPUT_TEXT[] =
    "WINDOW \"_VRL_InputDlgWnd\" PROPERTIES POSX 200 POSY 200 WIDTH 300 HEIGHT 150 TEXT \"\" POSX 13 POSY 40 WIDTH 0 "
    "HEIGHT 0 TEXT_COLOR TEXT_COLOR_DEFAULT 0 0 0 END_OF_TEXT_COLOR FONT \"EDITOR\" END_OF_TEXT CLEAR_COLOR 0.75199 "
    "0.75199 0.75199 END_OF_PROPERTIES CONTROLS\n"
    "CAPTION \"_Caption\" PROPERTIES POSX 0 POSY 0 WIDTH 288 HEIGHT 15 TEXT \"\" POSX 10 POSY 7 WIDTH 0 HEIGHT 0 "
    "TEXT_COLOR TEXT_COLOR_DEFAULT 255 255 255 TEXT_COLOR_FOCUSED 255 255 255 TEXT_COLOR_ACTIVE 255 255 255 "
    "TEXT_COLOR_FOCUSED_AND_ACTIVE 255 255 255 TEXT_COLOR_DISABLED 255 255 255 END_OF_TEXT_COLOR END_OF_TEXT "
    "END_OF_PROPERTIES END_OF_GUI_COMPONENT \"_Caption\"\n"
    "EDIT \"EditBox\" PROPERTIES POSX 13 POSY 64 WIDTH 274 HEIGHT 18 TEXT \"\" POSY 2 POSX 5 WIDTH 300 HEIGHT 50 "
    "TEXT_COLOR TEXT_COLOR_DEFAULT 0 0 0 END_OF_TEXT_COLOR END_OF_TEXT END_OF_PROPERTIES CONTROLS\n"
    "LABEL \"_Cursor\" PROPERTIES POSX 0 POSY 0 WIDTH 8 HEIGHT 16 END_OF_PROPERTIES END_OF_GUI_COMPONENT \"_Cursor\"\n"
    "END_OF_CONTROLS END_OF_GUI_COMPONENT \"EditBox\"\n"
    "BUTTON \"ButtonConfirm\" PROPERTIES POSX 106 POSY 99 WIDTH 89 HEIGHT 23 TEXT \"Ok\" POSY 4 POSX 37 WIDTH 0 HEIGHT 0 "
    "TEXT_COLOR TEXT_COLOR_DEFAULT 0 0 0 END_OF_TEXT_COLOR END_OF_TEXT END_OF_PROPERTIES END_OF_GUI_COMPONENT "
    "\"ButtonConfirm\"\n"
    "BUTTON \"ButtonCancel\" PROPERTIES POSX 196 POSY 99 WIDTH 90 HEIGHT 23 TEXT \"Cancel\" POSY 4 POSX 23 WIDTH 0 "
    "HEIGHT 0 TEXT_COLOR TEXT_COLOR_DEFAULT 0 0 0 END_OF_TEXT_COLOR END_OF_TEXT END_OF_PROPERTIES "
    "END_OF_GUI_COMPONENT \"ButtonCancel\"\n"
    "END_OF_CONTROLS END_OF_GUI_COMPONENT \"_VRL_InputDlgWnd\"\n";

constexpr int EDIT_ENTER = 12, EDIT_ESCAPE = 13;

} // namespace

CGUIInputDlgWnd::CGUIInputDlgWnd(GUIScreen* desktop) : CGUIDialogWnd(desktop, NoBuiltIn{})
{
    LoadDefinitionFromString(INPUT_TEXT);
    // The base constructor used here binds nothing, so this call fills the table; it is the
    // version of this class that runs, and the base's table stays empty.
    RegisterButtonBindings();
    if (CGUIDrawable* caption = AsDrawable(FindDirectChild("_Caption"))) {
        SetDummyStyle(DS_FULL_BORDER_CAPTION);
        caption->SetDummyStyle(DS_NO_DUMMY);
        caption->SetHeight(24);
    }
    // Stays null if the definition yields no edit; Show and EndModal check for that, and the box
    // then works without text.
    m_editBox = CGUIEdit::AsEdit(FindDirectChild("EditBox"));
    SetDragEnabled(true);
    SetHidden(true);
}

CGUIInputDlgWnd::~CGUIInputDlgWnd()
{
    FreeNamedEntries(m_inputBindings);
}

const char* CGUIInputDlgWnd::GetClassName() const
{
    return "CGUIInputDlgWnd";
}

bool CGUIInputDlgWnd::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUIInputDlgWnd") == 0;
}

bool CGUIInputDlgWnd::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIDialogWnd") == 0) || CGUIDialogWnd::IsDerivedFrom(name);
}

void CGUIInputDlgWnd::MemoryReport(MemoryUsageReport& report)
{
    CGUIDialogWnd::MemoryReport(report);
    report.Add(static_cast<uint32_t>(sizeof(CGUIInputDlgWnd) - sizeof(CGUIDialogWnd)), "GUIInputDlgWnd");
}

void CGUIInputDlgWnd::RegisterButtonBindings()
{
    struct Entry { const char* name; void (CGUIDialogWnd::*press)(CGUIHierarchyObject*); };
    const Entry buttons[] = {
        {"ButtonCancel", &CGUIDialogWnd::Cancel}, {"ButtonConfirm", &CGUIDialogWnd::Confirm},
        {"ButtonYes", &CGUIDialogWnd::Yes},       {"ButtonNo", &CGUIDialogWnd::No},
        {"ButtonAbort", &CGUIDialogWnd::Abort},   {"ButtonRetry", &CGUIDialogWnd::Retry},
        {"ButtonFail", &CGUIDialogWnd::Fail},
    };
    for (const Entry& button : buttons) {
        // Copied out so that the lambda holds the member pointer by value: the bindings outlive
        // this loop and the local table.
        auto press = button.press;
        m_inputBindings.push_back(new CGUICmdBinding(
            this,
            [press](CGUICmdTarget& target, CGUIHierarchyObject* sender) {
                (static_cast<CGUIDialogWnd&>(target).*press)(sender);
                return 0;
            },
            BUTTON_CLICKED, button.name));
    }
    // Enter and Escape in the edit, from any sender.
    m_inputBindings.push_back(new CGUICmdBinding(
        this,
        [](CGUICmdTarget& target, CGUIHierarchyObject*) {
            // The cast goes to this class because the protected VisibleButton can be called here
            // only through an object of this type, not through a CGUIDialogWnd.
            auto& dialog = static_cast<CGUIInputDlgWnd&>(target);
            if (dialog.VisibleButton("ButtonConfirm"))
                dialog.Confirm(nullptr);
            return 0;
        },
        EDIT_ENTER, ""));
    m_inputBindings.push_back(new CGUICmdBinding(
        this,
        [](CGUICmdTarget& target, CGUIHierarchyObject*) {
            auto& dialog = static_cast<CGUIInputDlgWnd&>(target);
            if (dialog.VisibleButton("ButtonCancel"))
                dialog.Cancel(nullptr);
            return 0;
        },
        EDIT_ESCAPE, ""));
}

bool CGUIInputDlgWnd::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    return HandleBoundEvent(m_inputBindings, senderName, type, sender);
}

void CGUIInputDlgWnd::SetExtra(void* extra)
{
    // The cast is unchecked: the extra must point to an olk::CAString that lives until the run
    // ends, or be null. With null the edit starts empty and no text is handed back.
    m_output = static_cast<olk::CAString*>(extra);
}

void CGUIInputDlgWnd::SetButtons(int /*bits*/)
{
    // The requested bits are dropped and 1 | 2 = 3 is used. A kind containing 128 therefore
    // doesn't make a press outside close this box.
    CGUIDialogWnd::SetButtons(DR_CANCEL | DR_CONFIRM);
}

bool CGUIInputDlgWnd::Show()
{
    const bool shown = CGUIDialogWnd::Show();
    if (m_editBox) {
        olk::CLocString text;
        olk::CWString wide;
        // Each byte becomes one UTF-16 unit. The step through unsigned char prevents sign
        // extension: where char is signed, byte 0xE9 would otherwise turn into 0xFFE9 instead of
        // 0x00E9.
        if (m_output)
            for (const char* c = m_output->c_str(); *c; ++c)
                wide.AppendChar(static_cast<char16_t>(static_cast<unsigned char>(*c)));
        text.SetText(wide);
        // Set even without a caller's string, which removes text left over from an earlier run.
        m_editBox->SetCaption(text, false);
        SetActiveChild(m_editBox, true);
    }
    return shown;
}

void CGUIInputDlgWnd::EndModal()
{
    if (m_output && m_editBox) {
        // Every run hands the text back, Cancel included: the caller decides by the result.
        m_editBox->GetTextModel()->GetText().GetTextAnsi(*m_output);
    }
    // Dropped after the copy, so a second EndModal before the loop stops doesn't write again.
    m_output = nullptr;
    CGUIDialogWnd::EndModal();
}

void CGUIInputDlgWnd::SetContentText(int x, int y, const char* caption, const char* text)
{
    // Null gives an empty text. The result gets a text but no key, so the lookup in SetContent
    // passes over it.
    auto widened = [](const char* narrow) {
        olk::CLocString result;
        olk::CWString wide;
        for (const char* c = narrow ? narrow : ""; *c; ++c)
            wide.AppendChar(static_cast<char16_t>(static_cast<unsigned char>(*c)));
        result.SetText(wide);
        return result;
    };
    SetContent(x, y, widened(caption), widened(text));
}
