/*
 * Answers the strategic model's questions by walking from the running application to its main
 * window and on to that window's manager. Each step may be missing, so each answer has a fallback
 * for a null along the way. Callers go through Get, which returns the installed object or else a
 * shared default one.
 */
#include "game/strat/core/StratServices.h"

#include "game/shell/app/CGameApp.h"
#include "game/shell/saves/QuickSave.h"

#include "libvorrel/core/LocalizationPack.h"
#include "libvorrel/gui/objects/GUITimerTable.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "olk/CWString.h"

#include <string>

namespace {

IStratServices* g_installed = nullptr;

// Null without an application, and also when its main window is not a DesktopWnd.
DesktopWnd* MainDesktop()
{
    BasicApp* app = GetApp();
    return app ? dynamic_cast<DesktopWnd*>(app->GetMainWnd()) : nullptr;
}

GUIWndManager* MainManager()
{
    DesktopWnd* desktop = MainDesktop();
    return desktop ? desktop->GetGUIWndManager() : nullptr;
}

}   // namespace

bool IStratServices::Translate(const char* package, const char* key, olk::CWString& out) const
{
    DesktopWnd* desktop = MainDesktop();
    if (LocalizationPack* pack = desktop ? desktop->GetLocalizationPack() : nullptr)
        return pack->Translate(package, key, out);
    std::u16string wide;
    // Each byte goes through unsigned char so that values above 127 are not sign-extended: 0xE9
    // becomes U+00E9, not U+FFE9. A null key gives empty text.
    for (const char* c = key ? key : ""; *c; ++c)
        wide += char16_t(static_cast<unsigned char>(*c));
    out = olk::CWString(wide.c_str());
    return false;
}

uint32_t IStratServices::GetGUITime() const
{
    return ::GetGUITime();
}

int32_t IStratServices::NewRandomSeed()
{
    GUIWndManager* manager = MainManager();
    // Without a window manager the seed is the constant 1, so whatever is drawn from it repeats.
    return manager ? int32_t(manager->NewRandomSeed()) : 1;
}

bool IStratServices::IsModalDialogOpen() const
{
    // A dialog window stays the manager's modal window while hidden between runs: only a shown one
    // is open.
    GUIWndManager* manager = MainManager();
    CGUIWnd* modal = manager ? manager->GetModalWindow() : nullptr;
    return modal && !modal->IsHidden();
}

int IStratServices::ShowMessageDialog(int flags, int kind, const char16_t* caption, const char16_t* body)
{
    GUIWndManager* manager = MainManager();
    return manager ? manager->ShowDialog(flags, kind, caption, body, nullptr, nullptr) : 0;
}

int IStratServices::GetDifficulty() const
{
    // The game application's current profile; without a game application the first level.
    auto* game = dynamic_cast<CGameApp*>(MainManager());
    return game ? GetDifficultyLevel(game->GetProfileManager()) : 0;
}

ConfigFile* IStratServices::GetConfig() const
{
    BasicApp* app = GetApp();
    return app ? app->GetConfig() : nullptr;
}

IStratServices& IStratServices::Get()
{
    static IStratServices defaults;
    return g_installed ? *g_installed : defaults;
}

void IStratServices::Install(IStratServices* services)
{
    // Only the pointer is kept: the object must outlive its installation, or be replaced with null
    // before it is destroyed.
    g_installed = services;
}
