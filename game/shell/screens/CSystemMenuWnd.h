#pragma once

// The in-game menu of both game layers: resume, save, load, options, quit to the main menu, and
// save-then-quit. The mode (0 strategic, 1 tactical) decides which application command each choice
// posts; any other mode posts nothing. Quitting asks first unless the game was just saved from this
// menu. Save-then-quit writes "autosave" over the old one and goes on only when the save was
// written; otherwise the menu comes back. Main thread only.

#include "game/shell/screens/ShellScreens.h"

#include "libvorrel/gui/objects/CGUICmdBinding.h"

class CSystemMenuWnd : public CSystemMenuScreen
{
public:
    explicit CSystemMenuWnd(GUIScreen* desktop);
    ~CSystemMenuWnd() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    int ReadDefinition(Loader& loader) override;

    void SetSaveManager(CSaveManager* saves) override { m_saves = saves; }
    // Stores the mode and sets the window's title for it.
    void SetMode(int mode) override;
    int GetMode() const { return m_mode; }
    // The saved flag: set when the menu is shown again after a save made from it.
    void SetReturningFromSave(bool on) override { m_saved = on; }
    bool IsSaved() const { return m_saved; }
    bool Show() override;   // and the default cursor
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    // Enter, Esc, L, O, S and 192: 0 (handled); any other key 1.
    int OnKeyDown(int key, int repeat, int flags) override;

    void Resume(CGUIHierarchyObject* sender = nullptr);
    void Save(CGUIHierarchyObject* sender = nullptr);
    void Options(CGUIHierarchyObject* sender = nullptr);
    void Load(CGUIHierarchyObject* sender = nullptr);
    void Quit(CGUIHierarchyObject* sender = nullptr);
    // SaveAndQuit, then the saved flag cleared.
    void SaveQuit(CGUIHierarchyObject* sender = nullptr);
    void SaveAndQuit();

private:
    // The command of a choice in the current mode; -1 outside modes 0 and 1.
    int Command(int strategic, int tactical) const;
    void Post(int command, bool hide);

    CGUICmdBindingTable m_bindings;   // owned entries
    CSaveManager* m_saves = nullptr;  // not owned: the current profile's
    bool m_saved = false;
    int m_mode = 0;
};
