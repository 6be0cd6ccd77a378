/*
 * Connects the game windows to the save manager. Saving hands SaveGame a localized name and the
 * fixed quick-save file; loading only checks the record and posts a command, so nothing is loaded
 * here.
 */
#include "game/shell/saves/QuickSave.h"

#include "game/shell/saves/CProfileManager.h"
#include "game/shell/saves/CSaveManager.h"
#include "libvorrel/core/LocalizationPack.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "libvorrel/gui/windows/GUIScreen.h"
#include "olk/CAString.h"
#include "olk/CLocString.h"

bool QuickSave(CGUIWnd* window, CSaveManager* saves, int saveType)
{
    if (!saves)
        return false;
    olk::CLocString name("ID_QUICKSAVE");
    GUIScreen* desktop = window ? window->GetDesktop() : nullptr;
    // The translation needs the window's desktop; without one, or without a pack, the text comes
    // from the key.
    if (const LocalizationPack* pack = desktop ? desktop->GetLocalizationPack() : nullptr)
        name.Translate("LoadSaveWnd", *pack);
    else
        name.SetTextFromKey();
    return saves->SaveGame(name, window, saveType, true, olk::CAString(CSaveManager::QUICK_SAVE_FILE));
}

bool QuickLoad(CGUIWnd* window, CSaveManager* saves, int strategicCommand, int tacticalCommand)
{
    // This call also refreshes the quick-save record, so it must come before GetQuickSave.
    if (!window || !saves || !saves->QuickSaveExists())
        return false;
    const int type = saves->GetQuickSave().saveType;
    if (type != 0 && type != 1)
        return false;
    window->Hide();
    if (GUIScreen* desktop = window->GetDesktop())
        desktop->PostCommand(type == 0 ? strategicCommand : tacticalCommand, window);
    return true;
}

int GetDifficultyLevel(CProfileManager* profiles)
{
    const int index = profiles ? profiles->GetCurrentProfileIndex() : -1;
    // A null manager yields -1, so this test returns before profiles is dereferenced.
    if (index < 0 || index >= profiles->GetProfileCount())
        return 1;
    return profiles->GetProfile(index)->difficulty;
}
