#pragma once

class CKeyBindings;
class CSaveManager;

// The player profiles with their options, key maps and save games. This manager holds no profile
// yet: it keeps the key bindings it is given and answers that there is no save manager.
class CProfileManager
{
public:
    virtual ~CProfileManager() = default;
    void SetKeyBindings(CKeyBindings* bindings) { m_keyBindings = bindings; }
    CKeyBindings* GetKeyBindings() const { return m_keyBindings; }
    // Reads the default option and key-map lists; nothing to read yet.
    virtual void Init() {}
    // Copies the configured key texts into the key bindings.
    virtual void ApplyKeyMaps() {}
    // Saves the options to the current profile and writes the profile list, at shut-down.
    virtual void SaveOptions() {}
    virtual CSaveManager* GetSaveManager() const { return nullptr; }   // the current profile's; not owned

private:
    CKeyBindings* m_keyBindings = nullptr;   // not owned: the application's
};

// The application's table of key bindings; its positions and texts come with the key maps.
class CKeyBindings
{
public:
    virtual ~CKeyBindings() = default;
};
