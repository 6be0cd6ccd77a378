/*
 * Runs the message dialog for a window and returns its answer bits. Run is RunAt at the default
 * place. RunAt goes from the owner to its desktop, window manager and dialog, settles both texts
 * with TextOf and then starts the dialog.
 */
#include "game/shell/dialogs/ShellMessageDialog.h"

#include "libvorrel/core/LocalizationPack.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "libvorrel/gui/windows/GUIManagerHooks.h"
#include "libvorrel/gui/windows/GUIScreen.h"
#include "libvorrel/gui/windows/GUIWndManager.h"

namespace shell_message {

namespace {

constexpr int MESSAGE_DIALOG = 4;

olk::CWString TextOf(const olk::CLocString& entry, const CGUIWnd* dialog, const LocalizationPack* pack)
{
    if (!entry.GetText().IsEmpty() || entry.GetKey().IsEmpty())
        return entry.GetText();
    // A copy is translated, so the caller's entry keeps its empty text.
    olk::CLocString translated = entry;
    if (pack)
        translated.Translate(dialog->GetNameText(), *pack);
    else
        translated.SetTextFromKey();
    return translated.GetText();
}

} // namespace

int Run(CGUIWnd* owner, int buttons, const olk::CLocString& caption, const olk::CLocString& body)
{
    return RunAt(owner, buttons, DIALOG_X, DIALOG_Y, caption, body);
}

int RunAt(CGUIWnd* owner, int buttons, int x, int y, const olk::CLocString& caption, const olk::CLocString& body)
{
    // Each step gives null when the one before did, so the single test of window also proves
    // desktop and manager for the lines after it.
    GUIScreen* desktop = owner ? owner->GetDesktop() : nullptr;
    GUIWndManager* manager = desktop ? desktop->GetGUIWndManager() : nullptr;
    IGUIModalDialog* dialog = manager ? manager->GetDialog(MESSAGE_DIALOG) : nullptr;
    const CGUIWnd* window = dialog ? dialog->GetDialogWindow() : nullptr;
    if (!window)
        return 0;
    const LocalizationPack* pack = desktop->GetLocalizationPack();
    // These strings are locals because RunDialog receives pointers into them, which must stay
    // valid until it returns.
    const olk::CWString captionText = TextOf(caption, window, pack);
    const olk::CWString bodyText = TextOf(body, window, pack);
    return manager->RunDialog(buttons, MESSAGE_DIALOG, x, y, captionText.c_str(), bodyText.c_str(), owner,
                              nullptr);
}

} // namespace shell_message
