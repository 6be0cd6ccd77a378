/*
 * Runs the in-game menu: a button event or a key leads to a handler, which lets Command pick the
 * number for the current mode and Post send it to the desktop. The saved flag links the handlers:
 * it lets Quit skip its question, and the choices that leave the menu for the game, the load
 * window or the main menu clear it. SaveAndQuit is the one path that saves by itself, and it needs
 * the save manager to be set beforehand.
 */
#include "game/shell/screens/CSystemMenuWnd.h"

#include "game/shell/dialogs/ShellMessageDialog.h"
#include "game/shell/saves/ShellProfileAccess.h"
#include "libvorrel/core/LocalizationPack.h"

#include <cstring>

namespace {

constexpr int CLICKED = 5;
constexpr int KEY_ENTER = 13;
constexpr int KEY_ESCAPE = 27;
constexpr int KEY_L = 76;
constexpr int KEY_O = 79;
constexpr int KEY_S = 83;
constexpr int KEY_QUIT = 192;

constexpr const char* AUTOSAVE_FILE = "autosave";

} // namespace

CSystemMenuWnd::CSystemMenuWnd(GUIScreen* desktop)
    : CSystemMenuScreen(desktop)
{
    Hide();
    m_bindings.push_back(new CGUICmdBinding(this, &CSystemMenuWnd::Resume, CLICKED, "ButtonResumeGame"));
    m_bindings.push_back(new CGUICmdBinding(this, &CSystemMenuWnd::Save, CLICKED, "ButtonSaveGame"));
    m_bindings.push_back(new CGUICmdBinding(this, &CSystemMenuWnd::Options, CLICKED, "ButtonOptions"));
    m_bindings.push_back(new CGUICmdBinding(this, &CSystemMenuWnd::Load, CLICKED, "ButtonLoadGame"));
    m_bindings.push_back(new CGUICmdBinding(this, &CSystemMenuWnd::Quit, CLICKED, "ButtonQuitToMainMenu"));
    m_bindings.push_back(new CGUICmdBinding(this, &CSystemMenuWnd::SaveQuit, CLICKED, "ButtonSaveQuitToMainMenu"));
    // The menu stacks in front as the dialogs do.
    SetStaysInFront(true);
}

CSystemMenuWnd::~CSystemMenuWnd()
{
    FreeNamedEntries(m_bindings);
}

const char* CSystemMenuWnd::GetClassName() const
{
    return "CSystemMenuWnd";
}

bool CSystemMenuWnd::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CSystemMenuWnd") == 0;
}

bool CSystemMenuWnd::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIWnd") == 0) || CGUIWnd::IsDerivedFrom(name);
}

int CSystemMenuWnd::ReadDefinition(Loader& loader)
{
    const int result = CSystemMenuScreen::ReadDefinition(loader);
    SetTextColorState(5);
    return result;
}

void CSystemMenuWnd::SetMode(int mode)
{
    // Modes other than 0 and 1 are stored as well; Command then answers -1 and the choices do
    // nothing visible.
    m_mode = mode;
    const char* key = mode == 0 ? "_DEBUG_CAPTION_STRATEGIC" : mode == 1 ? "_DEBUG_CAPTION_TACTICAL" : "";
    SetCaption(olk::CLocString(key), key[0] != 0);
}

bool CSystemMenuWnd::Show()
{
    const bool shown = CSystemMenuScreen::Show();
    SetDefaultCursor();
    return shown;
}

bool CSystemMenuWnd::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    return HandleBoundEvent(m_bindings, senderName, type, sender);
}

int CSystemMenuWnd::OnKeyDown(int key, int /*repeat*/, int /*flags*/)
{
    switch (key & 0xFFFF) {
    case KEY_ENTER: SaveQuit(); return 0;
    case KEY_ESCAPE: Resume(); return 0;
    case KEY_L: Load(); return 0;
    case KEY_O: Options(); return 0;
    case KEY_S: Save(); return 0;
    case KEY_QUIT: Quit(); return 0;
    default: return 1;
    }
}

void CSystemMenuWnd::Resume(CGUIHierarchyObject*)
{
    Post(Command(21, 71), true);
    // Play goes on after this, so an earlier save no longer covers the game and a later Quit has
    // to ask again.
    m_saved = false;
}

void CSystemMenuWnd::Save(CGUIHierarchyObject*)
{
    // The saved flag is left alone here; it is set through SetReturningFromSave.
    Post(Command(101, 107), true);
}

void CSystemMenuWnd::Options(CGUIHierarchyObject*)
{
    Post(Command(87, 89), true);
}

void CSystemMenuWnd::Load(CGUIHierarchyObject*)
{
    // The transition to the load window hides the menu.
    Post(Command(100, 106), false);
    m_saved = false;
}

void CSystemMenuWnd::Quit(CGUIHierarchyObject*)
{
    // The command is looked up before the question, so a mode without one never asks the player
    // about leaving.
    const int command = Command(20, 72);
    if (command < 0)
        return;
    if (!m_saved) {
        const int answer = shell_message::Run(this, shell_message::BUTTONS_OK_CANCEL, olk::CLocString("ID_CAPTION_QUIT_GAME"),
                                              olk::CLocString("ID_BODY_TEXT_QUIT_GAME"));
        // Only a confirmed question leaves: a dialog closed any other way keeps the game.
        if (answer != shell_message::ANSWER_OK)
            return;
    }
    Post(command, true);
    m_saved = false;
}

void CSystemMenuWnd::SaveQuit(CGUIHierarchyObject*)
{
    // The flag is cleared after a failed save too, so a Quit from the returned menu asks first.
    SaveAndQuit();
    m_saved = false;
}

void CSystemMenuWnd::SaveAndQuit()
{
    // Checked before saving: in a mode that has no quit command, no autosave is written.
    const int command = Command(20, 72);
    if (command < 0)
        return;
    // Only the displayed name is translated; the file name passed to SaveGame is fixed, so each
    // autosave uses the same file in any language.
    olk::CLocString name("ID_AUTOSAVE");
    const GUIScreen* desktop = GetDesktop();
    if (desktop && desktop->GetLocalizationPack())
        name.Translate("LoadSaveWnd", *desktop->GetLocalizationPack());
    else
        name.SetTextFromKey();
    Hide();
    // Leaving after a failed save would lose the game: the menu comes back instead (the save
    // manager has told the player why).
    if (!shell_access::SaveGame(m_saves, name, this, m_mode, true, AUTOSAVE_FILE)) {
        Show();
        return;
    }
    // The menu was already hidden before the save, so Post need not hide it.
    Post(command, false);
}

int CSystemMenuWnd::Command(int strategic, int tactical) const
{
    // Quit passes 20 and 72: mode 0 gives 20, mode 1 gives 72 and mode 2 gives -1.
    return m_mode == 0 ? strategic : m_mode == 1 ? tactical : -1;
}

void CSystemMenuWnd::Post(int command, bool hide)
{
    // Returning before the hiding keeps the menu on screen when there is no command to follow;
    // otherwise it would vanish with nothing to replace it.
    if (command < 0)
        return;
    if (hide)
        Hide();
    if (GUIScreen* desktop = GetDesktop())
        desktop->PostCommand(command, this);
}
