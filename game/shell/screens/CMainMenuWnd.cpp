/*
 * Runs the main menu: it offers what the current profile allows and turns clicks and keys into
 * application commands. Refresh reads the profiles through m_profiles and enables or disables the
 * buttons. OnKeyDown later asks those same button states before it posts for L or P, so Refresh
 * has to run again after profiles or saves change. Resume selects the last save before Post hides
 * the menu and hands the command to the desktop.
 */
#include "game/shell/screens/CMainMenuWnd.h"

#include "game/shell/saves/ShellProfileAccess.h"
#include "libvorrel/core/AppServices.h"
#include "libvorrel/window/BasicApp.h"

#include <cstring>

namespace {

constexpr int CLICKED = 5;
// Codes as OnKeyDown compares them after masking; a letter's code is that of its capital, so 76 is
// L.
constexpr int KEY_ENTER = 13;
constexpr int KEY_L = 76;
constexpr int KEY_N = 78;
constexpr int KEY_P = 80;

} // namespace

CMainMenuWnd::CMainMenuWnd(GUIScreen* desktop)
    : CMainMenuScreen(desktop)
{
    Hide();
    m_bindings.push_back(new CGUICmdBinding(this, &CMainMenuWnd::Resume, CLICKED, "ButtonResumeGame"));
    m_bindings.push_back(new CGUICmdBinding(this, &CMainMenuWnd::StartNewGame, CLICKED, "ButtonStartNewGame"));
    m_bindings.push_back(new CGUICmdBinding(this, &CMainMenuWnd::OpenProfiles, CLICKED, "ButtonProfiles"));
    m_bindings.push_back(new CGUICmdBinding(this, &CMainMenuWnd::LoadGame, CLICKED, "ButtonLoadGame"));
    m_bindings.push_back(new CGUICmdBinding(this, &CMainMenuWnd::OpenOptions, CLICKED, "ButtonOptions"));
    m_bindings.push_back(new CGUICmdBinding(this, &CMainMenuWnd::PlayCredits, CLICKED, "ButtonCinematics"));
    m_bindings.push_back(new CGUICmdBinding(this, &CMainMenuWnd::PlayCredits, CLICKED, "ButtonCredits"));
    m_bindings.push_back(new CGUICmdBinding(this, &CMainMenuWnd::Quit, CLICKED, "ButtonQuit"));
}

CMainMenuWnd::~CMainMenuWnd()
{
    FreeNamedEntries(m_bindings);
}

const char* CMainMenuWnd::GetClassName() const
{
    return "CMainMenuWnd";
}

bool CMainMenuWnd::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CMainMenuWnd") == 0;
}

bool CMainMenuWnd::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIWnd") == 0) || CGUIWnd::IsDerivedFrom(name);
}

int CMainMenuWnd::ReadDefinition(Loader& loader)
{
    const int result = CMainMenuScreen::ReadDefinition(loader);
    SetTextColorState(5);
    return result;
}

void CMainMenuWnd::Refresh()
{
    using namespace shell_access;
    CGUIWnd* name = AsWnd(FindChild("LabelName"));
    const int current = CurrentProfile(m_profiles);
    // Profiles can exist with none current. With current -1 and two profiles the name is hidden,
    // Profiles and Options are usable, and Resume and Load are not.
    if (current >= 0 || ProfileCount(m_profiles) > 0) {
        ProfileView profile;
        if (name) {
            if (current >= 0 && GetProfileView(m_profiles, current, profile)) {
                name->Show();
                name->SetCaption(profile.name, false);
            } else {
                name->Hide();
            }
        }
        // Saves count for a current profile alone; resuming needs a last save on top of that.
        const bool hasSaves = current >= 0 && CurrentSaveCount(m_profiles) > 0;
        SetUsable("ButtonResumeGame", hasSaves && HasLastSave(m_profiles));
        SetUsable("ButtonProfiles", true);
        SetUsable("ButtonLoadGame", hasSaves);
        SetUsable("ButtonOptions", true);
    } else {
        if (name)
            name->SetCaption(olk::CLocString(), false);
        SetUsable("ButtonResumeGame", false);
        SetUsable("ButtonProfiles", false);
        SetUsable("ButtonLoadGame", false);
        SetUsable("ButtonOptions", false);
    }
    // Checked at each Refresh, not just the first. Resume does nothing when no last save can be
    // selected, so the setting needs no test here.
    if (AppServices::ReadBool("auto_resume", false))
        Resume();
}

// Enter and the automatic resume come here without asking the button, so a failed selection must
// end the call with the menu still shown. Otherwise a nonzero save type posts 95 and zero posts
// 91.
void CMainMenuWnd::Resume(CGUIHierarchyObject*)
{
    int saveType = 0;
    if (!shell_access::SelectLastSave(m_profiles, saveType))
        return;
    Post(saveType != 0 ? 95 : 91);
}

bool CMainMenuWnd::Show()
{
    const bool shown = CMainMenuScreen::Show();
    SetDefaultCursor();
    if (CGUIWnd* label = AsWnd(FindChild("LabelVersion"))) {
        // The cast gives null when the services object is no BasicApp, and the label then gets an
        // empty version.
        const auto* app = dynamic_cast<const BasicApp*>(AppServices::Get());
        olk::CLocString version(app ? app->GetVersionText() : "");
        version.SetTextFromKey();
        label->SetCaption(version, false);
    }
    return shown;
}

bool CMainMenuWnd::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    return HandleBoundEvent(m_bindings, senderName, type, sender);
}

// L and P are consumed even when their button is unusable, while N posts 11 without asking any
// button. Other keys return 1.
int CMainMenuWnd::OnKeyDown(int key, int /*repeat*/, int /*flags*/)
{
    switch (key & 0xFFFF) {
    case KEY_ENTER:
        Resume();
        return 0;
    case KEY_L:
        if (IsUsable("ButtonLoadGame"))
            Post(90);
        return 0;
    case KEY_N:
        Post(11);
        return 0;
    case KEY_P:
        if (IsUsable("ButtonProfiles"))
            Post(9);
        return 0;
    default:
        return 1;
    }
}

void CMainMenuWnd::Post(int command)
{
    Hide();
    if (GUIScreen* desktop = GetDesktop())
        desktop->PostCommand(command, this);
}

// A control missing from the definition counts as unusable, so its key does nothing.
bool CMainMenuWnd::IsUsable(const char* name) const
{
    const CGUIWnd* control = AsWnd(FindChild(name));
    return control && !control->IsDisabled();
}

// A missing control is skipped, which lets a definition leave out a button that Refresh sets.
void CMainMenuWnd::SetUsable(const char* name, bool usable)
{
    CGUIWnd* control = AsWnd(FindChild(name));
    if (!control)
        return;
    if (usable)
        control->Enable();
    else
        control->Disable();
}
