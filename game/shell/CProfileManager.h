#pragma once

#include "game/shell/CGUIMapList.h"
#include "game/shell/CKeyBindings.h"
#include "game/shell/COptionList.h"

class CSaveManager;

// The player profiles with their options, key maps and save games. This manager holds no profile
// yet: it owns the option list and the key-map list, reads both with their defaults at start-up,
// copies the key maps into the key bindings it is given and answers that there is no save manager.
class CProfileManager
{
public:
    static constexpr const char* OPTION_LIST_FILE = "share/configs/option.txt";
    static constexpr const char* KEY_MAP_LIST_FILE = "share/configs/GUIMap.txt";

    virtual ~CProfileManager();
    void SetKeyBindings(CKeyBindings* bindings) { m_keyBindings = bindings; }
    CKeyBindings* GetKeyBindings() const { return m_keyBindings; }
    // Reads the default option list from the archive and seeds the configuration with its defaults,
    // then the key-map list, whose default keys go into the key maps. A list file that cannot be
    // opened ends the program (the program's own data); a malformed one keeps what was read.
    virtual void Init();
    // Copies every key-map entry's configured keys into the key bindings, by command name.
    virtual void ApplyKeyMaps();
    // Saves the options to the current profile and writes the profile list, at shut-down.
    virtual void SaveOptions();
    virtual CSaveManager* GetSaveManager() const { return nullptr; }   // the current profile's; not owned

    COptionList& GetOptionList() { return m_optionList; }
    CGUIMapList& GetGUIMapList() { return m_guiMapList; }

private:
    CKeyBindings* m_keyBindings = nullptr;   // not owned: the application's
    COptionList m_optionList;
    CGUIMapList m_guiMapList;
};
