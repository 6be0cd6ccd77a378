#pragma once

// The main menu: resume the last game of the current profile, a new game, the profiles window, a
// save game, the options, the credits video, leave. It never changes the screen itself: each choice
// hides the menu and posts the application command that the game application turns into the next
// screen state. Refresh sets which buttons are usable from the profile manager, which the game
// application sets before every showing. Main thread only.

#include "game/shell/screens/ShellScreens.h"

#include "libvorrel/gui/objects/CGUICmdBinding.h"

class CMainMenuWnd : public CMainMenuScreen
{
public:
    explicit CMainMenuWnd(GUIScreen* desktop);
    ~CMainMenuWnd() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    int ReadDefinition(Loader& loader) override;

    void SetProfileManager(CProfileManager* profiles) override { m_profiles = profiles; }
    CProfileManager* GetProfileManager() const { return m_profiles; }
    // The buttons and the name label from the profile manager; then, with "auto_resume" on, Resume.
    void Refresh() override;
    // Loads the current profile's last save (posting 91 for a strategic, 95 for a tactical one);
    // nothing without a current profile or when that save is gone.
    void Resume(CGUIHierarchyObject* sender = nullptr);

    // Shows the window with the default cursor and the program's version in "LabelVersion".
    bool Show() override;
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    // Enter, L, N and P: 0 (handled); any other key 1.
    int OnKeyDown(int key, int repeat, int flags) override;

private:
    void Post(int command);
    void StartNewGame(CGUIHierarchyObject*) { Post(11); }
    void OpenProfiles(CGUIHierarchyObject*) { Post(9); }
    void LoadGame(CGUIHierarchyObject*) { Post(90); }
    void OpenOptions(CGUIHierarchyObject*) { Post(85); }
    void PlayCredits(CGUIHierarchyObject*) { Post(7); }
    void Quit(CGUIHierarchyObject*) { Post(1); }
    bool IsUsable(const char* name) const;
    void SetUsable(const char* name, bool usable);

    CGUICmdBindingTable m_bindings;        // owned entries
    CProfileManager* m_profiles = nullptr; // not owned: the game application's
};
