/*
 * Runs the main menu, turning button clicks and shortcut keys into numeric commands posted to the
 * desktop. The constructor fills a binding table that HandleEvent hands on with each event, while
 * OnKeyDown calls Resume or Post directly. Refresh reads the profile manager through compile-time
 * probes and sets the buttons' state by name; the L and P keys obey that state, so Refresh must
 * follow a change of profiles or saves. A null m_profiles counts as having no profiles.
 */
#include "game/shell/CMainMenuWnd.h"

#include "game/shell/CProfileManager.h"
#include "libvorrel/core/AppServices.h"
#include "libvorrel/window/BasicApp.h"

#if __has_include("game/shell/CSaveManager.h")
#include "game/shell/CSaveManager.h"
#endif

#include <cstring>

namespace {

constexpr int CLICKED = 5;
constexpr int KEY_ENTER = 13;
constexpr int KEY_L = 76;
constexpr int KEY_N = 78;
constexpr int KEY_P = 80;

// The profile manager as the menu reads it. The queries compile against a manager that keeps no
// profiles as well: it has none, so the menu offers only what needs no profile.
template <class Manager>
bool HasAnyProfile(Manager& profiles)
{
    // The probe works only inside a template: there a member the manager lacks makes requires
    // false, while in ordinary code it would not compile.
    if constexpr (requires { profiles.GetProfileCount(); profiles.HasCurrentProfile(); })
        return profiles.HasCurrentProfile() || profiles.GetProfileCount() > 0;
    else
        return false;
}

template <class Manager>
bool HasCurrent(Manager& profiles)
{
    if constexpr (requires { profiles.HasCurrentProfile(); })
        return profiles.HasCurrentProfile();
    else
        return false;
}

// Refresh asks HasCurrent first, because the first branch dereferences the current profile without
// a null test.
template <class Manager>
olk::CLocString CurrentName(Manager& profiles)
{
    if constexpr (requires { profiles.GetCurrentProfile()->name; })
        return profiles.GetCurrentProfile()->name;
    else
        return olk::CLocString();
}

template <class Manager>
bool HasSaves(Manager& profiles)
{
    // The pointer is tested before the count, so a null save manager means no saves.
    if constexpr (requires { profiles.GetSaveManager()->GetSaveCount(); })
        return profiles.GetSaveManager() && profiles.GetSaveManager()->GetSaveCount() > 0;
    else
        return false;
}

template <class Manager>
bool HasLastSave(Manager& profiles)
{
    if constexpr (requires { profiles.HasLastSave(); })
        return profiles.HasLastSave();
    else
        return false;
}

// Selects the last save in the save manager; false when there is none.
template <class Manager>
bool SelectLastSave(Manager& profiles, int& saveType)
{
    // The fallback leaves saveType untouched, so the value counts only after a true result.
    if constexpr (requires { profiles.SelectLastSave(saveType); })
        return profiles.SelectLastSave(saveType);
    else
        return false;
}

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
    CGUIWnd* name = AsWnd(FindChild("LabelName"));
    if (m_profiles && HasAnyProfile(*m_profiles)) {
        const bool current = HasCurrent(*m_profiles);
        if (name) {
            if (current) {
                name->Show();
                name->SetCaption(CurrentName(*m_profiles), false);
            } else {
                name->Hide();
            }
        }
        // Resuming needs a last save on top of what loading needs: a current profile with two
        // saves but no last save gets Load enabled and Resume disabled.
        SetUsable("ButtonResumeGame", current && HasSaves(*m_profiles) && HasLastSave(*m_profiles));
        SetUsable("ButtonProfiles", true);
        SetUsable("ButtonLoadGame", current && HasSaves(*m_profiles));
        SetUsable("ButtonOptions", true);
    } else {
        // Here the label is only emptied; its visibility stays as it was.
        if (name)
            name->SetCaption(olk::CLocString(), false);
        SetUsable("ButtonResumeGame", false);
        SetUsable("ButtonProfiles", false);
        SetUsable("ButtonLoadGame", false);
        SetUsable("ButtonOptions", false);
    }
    // This follows both branches, so with the setting on each Refresh tries to resume; without a
    // selectable last save nothing is posted.
    if (AppServices::ReadBool("auto_resume", false))
        Resume();
}

void CMainMenuWnd::Resume(CGUIHierarchyObject*)
{
    int saveType = 0;
    if (!m_profiles || !SelectLastSave(*m_profiles, saveType))
        return;
    // Type 0 posts 91, any other type 95; the save is already selected by now.
    Post(saveType != 0 ? 95 : 91);
}

bool CMainMenuWnd::Show()
{
    const bool shown = CMainMenuScreen::Show();
    SetDefaultCursor();
    if (CGUIWnd* label = AsWnd(FindChild("LabelVersion"))) {
        // The cast gives null for an application of another kind, and the version text is then
        // empty.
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

int CMainMenuWnd::OnKeyDown(int key, int /*repeat*/, int /*flags*/)
{
    // Only the low 16 bits pick the key: 0x1004C masks to 0x4C, which is 76, KEY_L.
    switch (key & 0xFFFF) {
    case KEY_ENTER:
        Resume();
        return 0;
    case KEY_L:
        // A disabled or absent button blocks the command, but the key still counts as handled and
        // returns 0.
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
    // The menu hides even when there is no desktop to post to, so callers check their conditions
    // first.
    Hide();
    if (GUIScreen* desktop = GetDesktop())
        desktop->PostCommand(command, this);
}

bool CMainMenuWnd::IsUsable(const char* name) const
{
    const CGUIWnd* control = AsWnd(FindChild(name));
    // A control missing from the definition counts as unusable.
    return control && !control->IsDisabled();
}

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
