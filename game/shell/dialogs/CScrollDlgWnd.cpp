/*
 * Runs a scrolling notice whose buttons each end in an answer code. One table ties each button's
 * flag to its control name; the constructor binds clicks from it and SetButtons hands the same
 * table to the layout code, so the two cannot drift apart. Clicks arrive through HandleEvent,
 * Enter and Esc through OnKeyDown, and both reach Press.
 */
#include "game/shell/dialogs/CScrollDlgWnd.h"

#include "libvorrel/gui/drawables/CGUIDrawable.h"

#include <cstring>
#include <iterator>

namespace {

constexpr int VK_RETURN = 0x0D;
constexpr int VK_ESCAPE = 0x1B;

using FlagControl = CResizableDlgWnd::FlagControl;

// Each flag works in both directions: run flags of 0x1400 ask for Confirm and Equipment, and
// pressing Equipment answers 0x1000.
constexpr FlagControl BUTTONS[] = {
    {CScrollDlgWnd::ANSWER_CONFIRM, "ButtonConfirm"},
    {CScrollDlgWnd::ANSWER_CENTER_AND_PAUSE, "ButtonCenterAndPause"},
    {CScrollDlgWnd::ANSWER_EQUIPMENT, "ButtonEquipment"},
    {CScrollDlgWnd::ANSWER_MANUFACTURE, "ButtonManufacture"},
    {CScrollDlgWnd::ANSWER_RESEARCH, "ButtonResearch"},
    {CScrollDlgWnd::ANSWER_GLOSSARY, "ButtonGlossary"},
    {CScrollDlgWnd::ANSWER_BASE_MANAGEMENT, "ButtonBaseManagement"},
};

constexpr FlagControl ICONS[] = {
    {CScrollDlgWnd::ICON_ALERT, "IconAlert"},
    {CScrollDlgWnd::ICON_BAN, "IconBan"},
    {CScrollDlgWnd::ICON_EVENT, "IconEvent"},
};

} // namespace

CScrollDlgWnd::CScrollDlgWnd(const char* definitionFile, GUIScreen* desktop)
    : CResizableDlgWnd(definitionFile, desktop)
{
    for (const FlagControl& button : BUTTONS) {
        const int answer = button.flag;
        // The answer is captured by value, so each binding keeps its own code after the loop moves
        // on. The cast inside relies on the target being this dialog, which is passed as the first
        // argument. Confirm goes through its virtual method, so an override also sees clicks.
        m_bindings.push_back(new CGUICmdBinding(
            this,
            [answer](CGUICmdTarget& target, CGUIHierarchyObject*) {
                auto& dialog = static_cast<CScrollDlgWnd&>(target);
                if (answer == ANSWER_CONFIRM)
                    dialog.Confirm(nullptr);
                else
                    dialog.Press(answer);
                return 0;
            },
            BUTTON_CLICKED, button.name));
    }
    m_listBox = AsWnd(FindDirectChild("ListboxText"));
    // The body sits two levels below the list box, so each level is looked up in turn; without the
    // list box or its panel, m_body is not assigned here.
    if (m_listBox)
        if (CGUIHierarchyObject* panel = m_listBox->FindDirectChild("_ScrollPanel"))
            m_body = AsDrawable(panel->FindDirectChild("text"));
    static const char* const FIXED[] = {"_Caption", "LabelIcon"};
    InitLayout(MAX_HEIGHT, FIXED, int(std::size(FIXED)), "ListboxText");
}

CScrollDlgWnd::~CScrollDlgWnd()
{
    FreeNamedEntries(m_bindings);
}

const char* CScrollDlgWnd::GetClassName() const
{
    return "CScrollDlgWnd";
}

bool CScrollDlgWnd::IsClass(const char* name) const
{
    return name && (std::strcmp(name, "CScrollDlgWnd") == 0 || CResizableDlgWnd::IsClass(name));
}

bool CScrollDlgWnd::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    // The first matching binding consumes the event, and the base class sees only events that none
    // of these bindings match.
    for (const CGUICmdBinding* binding : m_bindings)
        if (binding && binding->Matches(type, senderName)) {
            binding->Invoke(senderName, sender);
            return true;
        }
    return CResizableDlgWnd::HandleEvent(senderName, type, sender);
}

int CScrollDlgWnd::OnKeyDown(int key, int /*repeat*/, int /*flags*/)
{
    key &= 0xFFFF;
    if (key != VK_RETURN && key != VK_ESCAPE)
        return 1;
    // Visibility is checked at each key press. When Confirm is hidden or absent, Enter and Esc are
    // still consumed but give no answer, so the keyboard cannot choose a button the run does not
    // offer.
    const CGUIWnd* confirm = AsWnd(FindDirectChild("ButtonConfirm"));
    if (confirm && !confirm->IsHidden())
        Confirm(nullptr);
    return 0;
}

void CScrollDlgWnd::SetButtons(int bits)
{
    SetUpControls(bits, BUTTONS, int(std::size(BUTTONS)), ICONS);
}

void CScrollDlgWnd::Confirm(CGUIHierarchyObject*)
{
    Press(ANSWER_CONFIRM);
}
