/*
 * Runs modal dialogs that fit their height to a body text and give their answer as bits in
 * m_result. The constructor finds the body control, binds the buttons and takes the layout of the
 * definition as the smallest size. For a run, SetButtons clears the answer and shows the flagged
 * controls, while SetContent fills in the texts and resizes the window. Clicks arrive through
 * HandleEvent and keys through OnKeyDown, and both end in the same answer methods. EndModal adds
 * the tick box's bit before the base ends the run.
 */
#include "game/shell/dialogs/CZUNDialogWnd.h"
#include "game/shell/dialogs/ShellControls.h"

#include "libvorrel/core/LocalizationPack.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "libvorrel/gui/drawables/CGUIDrawable.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/text/CGUITextModel.h"
#include "libvorrel/gui/windows/GUIScreen.h"

#include <cstring>
#include <iterator>

namespace {

constexpr int VK_RETURN = 0x0D;
constexpr int VK_ESCAPE = 0x1B;
// The virtual-key code of a letter is the ASCII code of its capital.
constexpr int VK_N = 78;
constexpr int VK_Y = 89;
constexpr const char* DO_NOT_SHOW_AGAIN = "CheckboxDoNotShowAgain";

using FlagControl = CResizableDlgWnd::FlagControl;

// The buttons that the run's flags show, in the order the set-up walks them.
constexpr FlagControl BUTTONS[] = {
    {CZUNDialogWnd::ANSWER_CANCEL, "ButtonCancel"},
    {CZUNDialogWnd::ANSWER_OK, "ButtonOK"},
    {CZUNDialogWnd::ANSWER_YES, "ButtonYes"},
    {CZUNDialogWnd::ANSWER_NO, "ButtonNo"},
    {CZUNDialogWnd::ANSWER_CONFIRM, "ButtonConfirm"},
    {CZUNDialogWnd::ANSWER_CHANGE_ANYWAYS, "ButtonChangeAnyways"},
    {CZUNDialogWnd::ANSWER_UNASSIGN_OLD, "ButtonUnassignOld"},
};

// SetUpControls takes this table without a count and walks exactly three entries, so the table and
// that loop must change together.
constexpr FlagControl ICONS[] = {
    {CZUNDialogWnd::ICON_ALERT, "IconAlert"},
    {CZUNDialogWnd::ICON_BAN, "IconBan"},
    {CZUNDialogWnd::ICON_EVENT, "IconEvent"},
};

} // namespace

// ---- CResizableDlgWnd ---------------------------------------------------------------------------

CResizableDlgWnd::CResizableDlgWnd(const char* definitionFile, GUIScreen* desktop)
    : CGUIDialogWnd(definitionFile, desktop)
{
}

const char* CResizableDlgWnd::GetClassName() const
{
    return "CResizableDlgWnd";
}

bool CResizableDlgWnd::IsClass(const char* name) const
{
    // The base's name is compared here directly, so a query for a class further up the hierarchy
    // gets false.
    return name && (std::strcmp(name, "CResizableDlgWnd") == 0 || std::strcmp(name, "CGUIDialogWnd") == 0);
}

void CResizableDlgWnd::SetContent(int /*x*/, int /*y*/, const olk::CLocString& caption, const olk::CLocString& text)
{
    // Translate writes into the entry it is called on, so copies are translated and the caller's
    // texts stay as they were.
    olk::CLocString captionText = caption;
    olk::CLocString bodyText = text;
    GUIScreen* desktop = GetDesktop();
    if (desktop && desktop->GetLocalizationPack())
        for (olk::CLocString* entry : {&captionText, &bodyText})
            if (entry->GetText().IsEmpty() && !entry->GetKey().IsEmpty())
                entry->Translate(GetNameText(), *desktop->GetLocalizationPack());
    if (m_body) {
        m_body->SetCaption(bodyText, false);
        // The new text is laid out now: the height measured below is that of the laid-out text (a
        // hypertext body breaks its lines), and a centred body is placed by its new width.
        if (CGUITextModel* layout = m_body->GetTextModel()) {
            // Only a hypertext layout that is out of date is rebuilt; the alignment is applied in
            // either case, because the width of the text may have changed.
            if (layout->IsHypertext() && layout->IsDirty())
                layout->Rebuild();
            layout->ApplyAlignment();
        }
        const int textHeight = m_body->GetTextHeight();
        // The minimum height is the designed height that InitLayout stored, so each call starts
        // from the design and not from the size left by the previous text.
        int wantedHeight = GetMinHeight();
        if (!bodyText.GetText().IsEmpty() && textHeight > 0) {
            // With a text 60 high, a margin of 4 and a designed body of 40, the body becomes 68
            // high and the wanted height is the designed one plus 28.
            const int bodyHeight = textHeight + 2 * m_body->GetTextY();
            m_body->SetHeight(bodyHeight);
            wantedHeight += bodyHeight - m_designedBodyHeight;
        } else {
            m_body->SetHeight(m_designedBodyHeight);
        }
        int dw = 0;
        // The change is relative to the present height. A dialog designed 200 high that now stands
        // at 228 gets -28 when its new body is empty.
        int dh = wantedHeight - GetHeight();
        OnParentResized(0, 0, dw, dh, true);
    }
    // A new text is read from its start.
    if (auto* listBox = dynamic_cast<CGUIListBox*>(m_listBox)) {
        // Without a list box the cast gives null and this step is skipped.
        listBox->ResetScroll();
        listBox->UpdateLayout();
    }
    if (CGUIDrawable* captionControl = AsDrawable(FindDirectChild("_Caption")))
        captionControl->SetCaption(captionText, false);
}

void CResizableDlgWnd::InitLayout(int maxHeight, const char* const* fixedChildren, int fixedCount,
                                  const char* stretch)
{
    // This has to run while the window still has the size from its definition, since that size
    // becomes the minimum and the width is locked to it.
    SetMinSize(GetWidth(), GetHeight());
    SetMaxSize(GetWidth(), maxHeight);
    for (CGUIHierarchyObject* object : GetChildren()) {
        CGUIWnd* child = AsWnd(object);
        if (!child)
            continue;
        bool fixed = false;
        // The names are compared one by one, and a child that matches keeps the resize mode it
        // already has.
        for (int index = 0; index < fixedCount; ++index)
            fixed = fixed || child->GetName() == fixedChildren[index];
        if (fixed)
            continue;
        child->SetAutoResize(true, false);
        const bool stretches = stretch && child->GetName() == stretch;
        // Horizontally nothing changes. Vertically the stretch child takes up the extra height,
        // and the others move down with the bottom edge.
        child->SetResizeType(RT_NO_RESIZE, stretches ? RT_RESIZE : RT_MOVE);
    }
    // m_body must be set before InitLayout is called, or the designed body height stays 0 and
    // SetContent computes a wrong growth.
    if (m_body)
        m_designedBodyHeight = m_body->GetHeight();
}

void CResizableDlgWnd::SetUpControls(int bits, const FlagControl* buttons, int buttonCount, const FlagControl* icons)
{
    // The answer methods and EndModal build on this value, so bits of an earlier run must not
    // remain in it.
    m_result = 0;
    CGUIWnd* checkBox = AsWnd(FindDirectChild(DO_NOT_SHOW_AGAIN));
    if (bits & ANSWER_DO_NOT_SHOW_AGAIN) {
        if (checkBox)
            checkBox->Show();
        if (auto* box = dynamic_cast<CGUICheckBox*>(checkBox))
            box->SetChecked(false, true);
    } else if (checkBox) {
        checkBox->Hide();
    }
    // Both branches matter: the same window serves several runs, so a button left over from the
    // last one has to be hidden. ShowIf passes over names that the definition lacks.
    for (int index = 0; index < buttonCount; ++index)
        ShowIf(AsWnd(FindDirectChild(buttons[index].name)), (bits & buttons[index].flag) != 0);
    if (CGUIHierarchyObject* label = FindDirectChild("LabelIcon"))
        for (int index = 0; index < 3; ++index)
            ShowIf(AsWnd(label->FindDirectChild(icons[index].name)), (bits & icons[index].flag) != 0);
}

void CResizableDlgWnd::EndModal()
{
    // The bit is added before the base call, so that the answer is complete when the run ends.
    if (auto* box = dynamic_cast<CGUICheckBox*>(FindDirectChild(DO_NOT_SHOW_AGAIN)); box && box->IsChecked())
        m_result |= ANSWER_DO_NOT_SHOW_AGAIN;
    CGUIDialogWnd::EndModal();
}

bool CResizableDlgWnd::Show()
{
    // The cursor is set after the base has shown the window, and the base's result is passed on
    // unchanged.
    const bool shown = CGUIDialogWnd::Show();
    SetDefaultCursor();
    return shown;
}

// ---- CZUNDialogWnd ------------------------------------------------------------------------------

CZUNDialogWnd::CZUNDialogWnd(const char* definitionFile, GUIScreen* desktop)
    : CResizableDlgWnd(definitionFile, desktop)
{
    // The dialog's own answers for Cancel, Yes and No are the base's; the binding calls them through
    // the base, where they are declared.
    auto Self = [this] { return static_cast<CGUIDialogWnd*>(this); };
    // Each binding ties a click on one named button to one method. The table owns these objects,
    // and the destructor frees them.
    m_bindings.push_back(new CGUICmdBinding(Self(), &CGUIDialogWnd::Cancel, BUTTON_CLICKED, "ButtonCancel"));
    m_bindings.push_back(new CGUICmdBinding(this, &CZUNDialogWnd::OK, BUTTON_CLICKED, "ButtonOK"));
    m_bindings.push_back(new CGUICmdBinding(Self(), &CGUIDialogWnd::Yes, BUTTON_CLICKED, "ButtonYes"));
    m_bindings.push_back(new CGUICmdBinding(Self(), &CGUIDialogWnd::No, BUTTON_CLICKED, "ButtonNo"));
    m_bindings.push_back(new CGUICmdBinding(this, &CZUNDialogWnd::Confirm, BUTTON_CLICKED, "ButtonConfirm"));
    m_bindings.push_back(
        new CGUICmdBinding(this, &CZUNDialogWnd::ChangeAnyways, BUTTON_CLICKED, "ButtonChangeAnyways"));
    m_bindings.push_back(new CGUICmdBinding(this, &CZUNDialogWnd::UnassignOld, BUTTON_CLICKED, "ButtonUnassignOld"));
    // The body is looked up before InitLayout, which records its designed height.
    m_body = AsDrawable(FindDirectChild("LabelBodyText"));
    // These children stay where the definition puts them; the others, such as the buttons, follow
    // the bottom edge when the body grows.
    static const char* const FIXED[] = {"_Caption", "LabelIcon", "LabelBodyText"};
    InitLayout(MAX_HEIGHT, FIXED, int(std::size(FIXED)), nullptr);
}

CZUNDialogWnd::~CZUNDialogWnd()
{
    FreeNamedEntries(m_bindings);
}

const char* CZUNDialogWnd::GetClassName() const
{
    return "CZUNDialogWnd";
}

bool CZUNDialogWnd::IsClass(const char* name) const
{
    return name && (std::strcmp(name, "CZUNDialogWnd") == 0 || CResizableDlgWnd::IsClass(name));
}

bool CZUNDialogWnd::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    // The first binding that matches the event type and the sender's name takes the event; what no
    // binding matches goes on to the base.
    for (const CGUICmdBinding* binding : m_bindings)
        if (binding && binding->Matches(type, senderName)) {
            binding->Invoke(senderName, sender);
            return true;
        }
    return CResizableDlgWnd::HandleEvent(senderName, type, sender);
}

// SetButtons hides the buttons a run does not offer, so this test keeps a key from giving an
// answer that the player could not click.
bool CZUNDialogWnd::IsUsable(const char* name) const
{
    const CGUIWnd* control = AsWnd(FindDirectChild(name));
    return control && !control->IsHidden() && !control->IsDisabled();
}

int CZUNDialogWnd::OnKeyDown(int key, int /*repeat*/, int /*flags*/)
{
    // The key code is taken from the low 16 bits; higher bits are ignored.
    switch (key & 0xFFFF) {
    case VK_RETURN:
        // The order decides when several buttons are shown: with flags 0x6 both Yes and OK are
        // visible, and Enter answers Yes (0x4).
        if (IsUsable("ButtonYes"))
            Yes(nullptr);
        else if (IsUsable("ButtonOK"))
            OK(nullptr);
        else if (IsUsable("ButtonConfirm"))
            Confirm(nullptr);
        break;
    case VK_ESCAPE:
        // Cancel goes before No, so with both shown Esc gives 0x1 and not 0x8.
        if (IsUsable("ButtonCancel"))
            Cancel(nullptr);
        else if (IsUsable("ButtonNo"))
            No(nullptr);
        break;
    case VK_Y:
        if (IsUsable("ButtonYes"))
            Yes(nullptr);
        break;
    case VK_N:
        if (IsUsable("ButtonNo"))
            No(nullptr);
        break;
    default: break;
    }
    return 0;
}

void CZUNDialogWnd::SetButtons(int bits)
{
    SetUpControls(bits, BUTTONS, int(std::size(BUTTONS)), ICONS);
    // The flag is set here but not cleared by a run without ANSWER_CLOSE.
    if (bits & ANSWER_CLOSE)
        m_closeOnOutsideClick = true;
}

void CZUNDialogWnd::Confirm(CGUIHierarchyObject*)
{
    Press(ANSWER_CONFIRM);
}

void CZUNDialogWnd::OK(CGUIHierarchyObject*)
{
    Press(ANSWER_OK);
}

void CZUNDialogWnd::ChangeAnyways(CGUIHierarchyObject*)
{
    Press(ANSWER_CHANGE_ANYWAYS);
}

void CZUNDialogWnd::UnassignOld(CGUIHierarchyObject*)
{
    Press(ANSWER_UNASSIGN_OLD);
}
