#include "game/shell/CProfileManager.h"

CProfileManager::~CProfileManager()
{
    m_optionList.Clear();
    m_guiMapList.Clear();
}

void CProfileManager::Init()
{
    // The codes are not looked at: a malformed list keeps the entries read before the fault, and
    // the start goes on with them.
    m_optionList.LoadFile(nullptr, OPTION_LIST_FILE, 1);
    m_optionList.InitDefaults();
    m_guiMapList.LoadFile(nullptr, KEY_MAP_LIST_FILE, 1);
    m_guiMapList.ApplyDefaults();
}

void CProfileManager::ApplyKeyMaps()
{
    if (!m_keyBindings)
        return;
    for (int index = 0; index < m_guiMapList.Count(); ++index) {
        const SubGUIMap& entry = m_guiMapList.GetEntry(index);
        m_keyBindings->SetBinding(entry.name.c_str(), entry.GetPrimaryKey(), entry.GetSecondaryKey());
    }
}

void CProfileManager::SaveOptions()
{
    m_optionList.SaveToProfile();
}
