/*
 * Shows a modal message box and runs a nested message loop until a flag falls. The constructors
 * load a window definition, bind the clicks of the standard buttons and leave the dialog hidden.
 * DoModal places the texts, sets the buttons, shows the window and enters the loop. Button clicks,
 * matching keys and accepted presses outside reach EndModal, which lowers the flag that the loop
 * tests between passes. The result bits gathered on the way are what DoModal returns after hiding
 * the window.
 */
#include "libvorrel/gui/dialogs/CGUIDialogWnd.h"

#include "libvorrel/core/AppServices.h"
#include "libvorrel/core/LocalizationPack.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/windows/GUIScreen.h"
#include "platform/PlatMessage.h"

#include <cstring>

namespace {

constexpr int VK_RETURN = 0x0D, VK_ESCAPE = 0x1B;

// One row ties a child's name in the definition to its result bit and its handler. Binding and
// showing both walk this table, so a new button needs a row here; a key for it goes into
// OnKeyDown.
struct ButtonName
{
    const char* name;
    int bit;
    // The handlers are virtual, and a call through a member pointer still dispatches virtually, so
    // an override in a derived dialog is reached from this table as well.
    void (CGUIDialogWnd::*press)(CGUIHierarchyObject*);
};

// In the order SetButtons walks them.
const ButtonName BUTTONS[] = {
    {"ButtonCancel", CGUIDialogWnd::DR_CANCEL, &CGUIDialogWnd::Cancel},
    {"ButtonConfirm", CGUIDialogWnd::DR_CONFIRM, &CGUIDialogWnd::Confirm},
    {"ButtonYes", CGUIDialogWnd::DR_YES, &CGUIDialogWnd::Yes},
    {"ButtonNo", CGUIDialogWnd::DR_NO, &CGUIDialogWnd::No},
    {"ButtonAbort", CGUIDialogWnd::DR_ABORT, &CGUIDialogWnd::Abort},
    {"ButtonRetry", CGUIDialogWnd::DR_RETRY, &CGUIDialogWnd::Retry},
    {"ButtonFail", CGUIDialogWnd::DR_FAIL, &CGUIDialogWnd::Fail},
};

// The message box the program holds as text; one component per line here.
const char DEFAULT_TEXT[] =
    "WINDOW \"_VRL_DefaultDlgWnd\" PROPERTIES POSX 384 POSY 256 WIDTH 256 HEIGHT 256 TEXT \"---\" POSX 10 POSY 40 "
    "FONT \"QUILLAND_8\" END_OF_TEXT CLEAR_COLOR 0.831373 0.815686 0.784314 END_OF_PROPERTIES CONTROLS\n"
    "LABEL \"_Caption\" PROPERTIES POSX 0 POSY 0 WIDTH 256 HEIGHT 200 TEXT \"---\" TEXT_COLOR TEXT_COLOR_DEFAULT "
    "255 255 255 END_OF_TEXT_COLOR FONT \"QUILLAND_10\" POSX 30 POSY 6 END_OF_TEXT END_OF_PROPERTIES "
    "END_OF_GUI_COMPONENT \"_Caption\"\n"
    "BUTTON \"ButtonAbort\" PROPERTIES POSX 6 POSY 196 WIDTH 80 HEIGHT 15 TEXT \"Abort\" POSX 5 FONT \"QUILLAND_8\" "
    "POSY 1 END_OF_TEXT END_OF_PROPERTIES END_OF_GUI_COMPONENT \"ButtonAbort\"\n"
    "BUTTON \"ButtonRetry\" PROPERTIES POSX 88 POSY 196 WIDTH 80 HEIGHT 15 TEXT \"Retry\" POSX 5 FONT \"QUILLAND_8\" "
    "POSY 1 END_OF_TEXT END_OF_PROPERTIES END_OF_GUI_COMPONENT \"ButtonRetry\"\n"
    "BUTTON \"ButtonFail\" PROPERTIES POSX 170 POSY 196 WIDTH 80 HEIGHT 15 TEXT \"Fail\" POSX 5 FONT \"QUILLAND_8\" "
    "POSY 1 END_OF_TEXT END_OF_PROPERTIES END_OF_GUI_COMPONENT \"ButtonFail\"\n"
    "BUTTON \"ButtonYes\" PROPERTIES POSX 6 POSY 216 WIDTH 120 HEIGHT 15 TEXT \"Yes\" POSX 5 FONT \"QUILLAND_8\" "
    "POSY 1 END_OF_TEXT END_OF_PROPERTIES END_OF_GUI_COMPONENT \"ButtonYes\"\n"
    "BUTTON \"ButtonNo\" PROPERTIES POSX 130 POSY 216 WIDTH 120 HEIGHT 15 TEXT \"No\" POSX 54 FONT \"QUILLAND_8\" "
    "POSY 1 END_OF_TEXT END_OF_PROPERTIES END_OF_GUI_COMPONENT \"ButtonNo\"\n"
    "BUTTON \"ButtonConfirm\" PROPERTIES POSX 6 POSY 236 WIDTH 120 HEIGHT 15 TEXT \"OK\" POSX 5 FONT \"QUILLAND_8\" "
    "POSY 1 END_OF_TEXT END_OF_PROPERTIES END_OF_GUI_COMPONENT \"ButtonConfirm\"\n"
    "BUTTON \"ButtonCancel\" PROPERTIES POSX 130 POSY 236 WIDTH 120 HEIGHT 15 TEXT \"Cancel\" POSX 54 FONT "
    "\"QUILLAND_8\" POSY 1 END_OF_TEXT END_OF_PROPERTIES END_OF_GUI_COMPONENT \"ButtonCancel\"\n"
    "END_OF_CONTROLS END_OF_GUI_COMPONENT \"_VRL_DefaultDlgWnd\"\n";

} // namespace

const char* const CGUIDialogWnd::DEFAULT_DEFINITION = "_VRL_DefaultDlgWnd";
const char* const CGUIDialogWnd::INPUT_DEFINITION = "_VRL_InputDlgWnd";

CGUIDialogWnd::CGUIDialogWnd(GUIScreen* desktop, NoBuiltIn) : CGUIWnd(desktop)
{
    SetModal(true);
    SetStaysInFront(true);
}

CGUIDialogWnd::CGUIDialogWnd(GUIScreen* desktop, bool loadBuiltIn) : CGUIDialogWnd(desktop, NoBuiltIn{})
{
    // A virtual call made in a constructor stops at this class: an override of
    // RegisterButtonBindings in a derived dialog isn't reached from here, so that class has to
    // call it in its own constructor.
    RegisterButtonBindings();
    if (loadBuiltIn)
        LoadDefinitionFromString(DEFAULT_TEXT);
    SetUp();
}

CGUIDialogWnd::CGUIDialogWnd(const char* definitionFile, GUIScreen* desktop) : CGUIDialogWnd(desktop, NoBuiltIn{})
{
    RegisterButtonBindings();
    LoadDefinition(definitionFile);
    SetUp();
}

void CGUIDialogWnd::SetUp()
{
    SetDummyStyle(DS_FULL_BORDER_CAPTION);
    SetHidden(true);
}

CGUIDialogWnd::~CGUIDialogWnd()
{
    CGUIDialogWnd::ClearBindings();
}

const char* CGUIDialogWnd::GetClassName() const
{
    return "CGUIDialogWnd";
}

bool CGUIDialogWnd::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUIDialogWnd") == 0;
}

bool CGUIDialogWnd::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIWnd") == 0) || CGUIWnd::IsDerivedFrom(name);
}

void CGUIDialogWnd::MemoryReport(MemoryUsageReport& report)
{
    CGUIWnd::MemoryReport(report);
    report.Add(static_cast<uint32_t>(sizeof(CGUIDialogWnd) - sizeof(CGUIWnd)), "GUIDialogWnd");
}

// ---- Bindings and buttons ------------------------------------------------------------------------

void CGUIDialogWnd::RegisterButtonBindings()
{
    for (const ButtonName& button : BUTTONS)
        m_buttonBindings.push_back(new CGUICmdBinding(this, button.press, BUTTON_CLICKED, button.name));
}

void CGUIDialogWnd::ClearBindings()
{
    FreeNamedEntries(m_buttonBindings);
}

bool CGUIDialogWnd::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    return HandleBoundEvent(m_buttonBindings, senderName, type, sender);
}

void CGUIDialogWnd::Press(int bit)
{
    // Bits are added, not assigned: if Yes and No are both pressed before the loop looks at the
    // flag again, the result is 4 | 8 = 12.
    m_result |= bit;
    EndModal();
}

void CGUIDialogWnd::Confirm(CGUIHierarchyObject*) { Press(DR_CONFIRM); }
void CGUIDialogWnd::Cancel(CGUIHierarchyObject*) { Press(DR_CANCEL); }
void CGUIDialogWnd::Yes(CGUIHierarchyObject*) { Press(DR_YES); }
void CGUIDialogWnd::No(CGUIHierarchyObject*) { Press(DR_NO); }
void CGUIDialogWnd::Abort(CGUIHierarchyObject*) { Press(DR_ABORT); }
void CGUIDialogWnd::Retry(CGUIHierarchyObject*) { Press(DR_RETRY); }
void CGUIDialogWnd::Fail(CGUIHierarchyObject*) { Press(DR_FAIL); }

void CGUIDialogWnd::EndModal()
{
    m_running = false;
}

CGUIWnd* CGUIDialogWnd::VisibleButton(const char* name) const
{
    CGUIWnd* button = AsWnd(FindDirectChild(name));
    return button && !button->IsHidden() ? button : nullptr;
}

// Makes the visible buttons match the bits: 12 (4 | 8) shows Yes and No and hides the other five
// if the definition has them. This also undoes the choice of an earlier run.
void CGUIDialogWnd::SetButtons(int bits)
{
    for (const ButtonName& button : BUTTONS) {
        CGUIWnd* child = AsWnd(FindDirectChild(button.name));
        if (!child)
            continue;   // the definition lacks it: nothing to show
        if (bits & button.bit)
            child->Show();
        else
            child->Hide();
    }
    // Once set, later runs of the same dialog close on a press outside as well.
    if (bits & DR_OUTSIDE)
        m_closeOnOutsideClick = true;
}

int CGUIDialogWnd::OnKeyDown(int key, int /*repeat*/, int /*flags*/)
{
    struct KeyButton { int key; const char* name; void (CGUIDialogWnd::*press)(CGUIHierarchyObject*); };
    const KeyButton keys[] = {
        {VK_ESCAPE, "ButtonCancel", &CGUIDialogWnd::Cancel}, {'A', "ButtonAbort", &CGUIDialogWnd::Abort},
        {'F', "ButtonFail", &CGUIDialogWnd::Fail},         {'N', "ButtonNo", &CGUIDialogWnd::No},
        {'R', "ButtonRetry", &CGUIDialogWnd::Retry},       {'Y', "ButtonYes", &CGUIDialogWnd::Yes},
    };
    if (key == VK_RETURN) {
        // OK takes precedence over Yes: with kind 6 (2 | 4) Enter gives 2, and Yes answers Enter
        // only while OK is missing or hidden.
        if (VisibleButton("ButtonConfirm")) {
            Confirm(nullptr);
            return 0;
        }
        if (VisibleButton("ButtonYes")) {
            Yes(nullptr);
            return 0;
        }
        return 1;
    }
    // A key counts only while its button is visible. In a Yes/No box (12) Escape finds Cancel
    // hidden, presses nothing and returns 1, which reports the key as unused.
    for (const KeyButton& entry : keys)
        if (entry.key == key && VisibleButton(entry.name)) {
            (this->*entry.press)(nullptr);
            return 0;
        }
    return 1;
}

void CGUIDialogWnd::OnPressOutside()
{
    if (!m_closeOnOutsideClick)
        return;
    // Assigned rather than added, so the result is exactly 128 even if a button has set a bit in
    // the same run.
    m_result = DR_OUTSIDE;
    EndModal();
}

// ---- Content and the modal run -------------------------------------------------------------------

void CGUIDialogWnd::SetContent(int x, int y, const olk::CLocString& caption, const olk::CLocString& text)
{
    GUIScreen* desktop = GetDesktop();
    olk::CLocString captionText = caption, bodyText = text;
    // A text with a key but no translation yet is looked up in this dialog's section.
    if (desktop && desktop->GetLocalizationPack()) {
        for (olk::CLocString* entry : {&captionText, &bodyText})
            if (!entry->GetKey().IsEmpty() && entry->GetText().IsEmpty())
                entry->Translate(GetNameText(), *desktop->GetLocalizationPack());
    }
    const int desktopWidth = desktop ? desktop->GetWidth() : 0;
    const int desktopHeight = desktop ? desktop->GetHeight() : 0;
    // Keeps the dialog on the desktop. With a desktop 800 wide and a dialog 256 wide, x = 700
    // gives 956 >= 800 and is pulled back to 544. Without a desktop only negative positions are
    // corrected.
    if (x < 0)
        x = 0;
    if (desktop && x + GetWidth() >= desktopWidth)
        x = desktopWidth - GetWidth();
    if (y < 0)
        y = 0;
    if (desktop && y + GetHeight() >= desktopHeight)
        y = desktopHeight - GetHeight();
    SetPosX(x);
    SetPosY(y);
    // The message text is the caption of the dialog window itself, while the title goes to the
    // child "_Caption"; with a definition that lacks this child the title is dropped.
    SetCaption(bodyText, false);
    if (CGUIDrawable* captionChild = AsDrawable(FindDirectChild("_Caption")))
        captionChild->SetCaption(captionText, false);
}

int CGUIDialogWnd::DoModal(int kind, int x, int y, const char16_t* caption, const char16_t* text, void* extra)
{
    olk::CLocString captionText, bodyText;
    captionText.SetText(olk::CWString(caption ? caption : u""));
    bodyText.SetText(olk::CWString(text ? text : u""));
    return DoModal(kind, x, y, captionText, bodyText, extra);
}

int CGUIDialogWnd::DoModal(int kind, int x, int y, const olk::CLocString& caption, const olk::CLocString& text,
                           void* extra)
{
    // The order matters: SetExtra comes before Show because the input box fills its edit from the
    // extra while showing, and the result is cleared before the loop so that bits from an earlier
    // run don't leak in.
    SetExtra(extra);
    SetContent(x, y, caption, text);
    m_result = 0;
    SetButtons(kind);
    Show();
    RunModalLoop();
    Hide();
    return m_result;
}

void CGUIDialogWnd::RunModalLoop()
{
    m_running = true;
    while (m_running) {
        plat::Message msg;
        // Only looks at the next message and leaves it queued, so that the pump below still
        // receives it. With an empty queue the pass goes straight on to the pump.
        if (plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_NOREMOVE)) {
            // The exit message stays queued so that the application's own loop ends as well.
            if (msg.message == plat::WM_APP_EXIT)
                break;
            if (msg.message == plat::WM_QUIT) {
                // The filter from WM_QUIT to WM_QUIT takes out this one message; left queued, it
                // would be found again on the next pass and OnQuit called over and over.
                plat::PeekMessage(msg, nullptr, plat::WM_QUIT, plat::WM_QUIT, plat::PM_REMOVE);
                if (GUIScreen* desktop = GetDesktop())
                    desktop->OnQuit();
                continue;
            }
        }
        if (m_app)
            m_app->PumpMessage();
        else if (m_pump)
            m_pump();
        else
            break;   // nothing can end the run but this pass
    }
    // The breaks above leave the flag raised, so it is lowered here for IsRunning.
    m_running = false;
}
