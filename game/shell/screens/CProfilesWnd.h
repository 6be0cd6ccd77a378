#pragma once

// The profiles window: choose, create and delete player profiles. Mode 0 selects (clicking a
// profile makes it current at once), mode 1 creates a profile from the select mode, mode 2 creates
// the profile of a new game and starts it, with or without the tutorial. The window leaves by
// posting an application command. Typed names become folders through the profile manager, which
// turns every character but ASCII letters and digits into '_'. Main thread only.

#include "game/shell/screens/ShellScreens.h"

#include "libvorrel/gui/objects/CGUICmdBinding.h"

class CGUICheckBox;
class CGUIEdit;
class CGUIListBox;
class CGUIRadioButton;

class CProfilesWnd : public CProfilesScreen
{
public:
    enum Mode { MODE_SELECT = 0, MODE_NEW_PROFILE = 1, MODE_NEW_GAME = 2 };

    explicit CProfilesWnd(GUIScreen* desktop);
    ~CProfilesWnd() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    // Reads the definition, then ticks "CheckboxRunTutorial" without notification.
    int ReadDefinition(Loader& loader) override;

    void SetMode(int mode) override;
    int GetMode() const { return m_mode; }
    void SetProfileManager(CProfileManager* profiles) override { m_profiles = profiles; }
    // FillList, SelectCurrent, FillEditbox, ShowDifficulty.
    void Refresh() override;
    bool Show() override;   // and the default cursor
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    // Enter, Esc, Up, Down, Insert and Delete: 0 (handled); any other key 1.
    int OnKeyDown(int key, int repeat, int flags) override;
    // Once a frame: the three select-mode buttons are usable exactly while a profile is selected.
    void OnUpdate() override;

    void FillList();
    void SelectCurrent();
    void FillEditbox();
    void ShowDifficulty();

    // The handlers of the bindings.
    void NewProfile(CGUIHierarchyObject* sender = nullptr);
    void SelectGame(CGUIHierarchyObject* sender = nullptr);
    void Delete(CGUIHierarchyObject* sender = nullptr);
    void Back(CGUIHierarchyObject* sender = nullptr);
    void Create(CGUIHierarchyObject* sender = nullptr);
    void Cancel(CGUIHierarchyObject* sender = nullptr);
    void DoubleClick(CGUIHierarchyObject* sender);
    void Sort(CGUIHierarchyObject* sender = nullptr);
    void SelectionChanged(CGUIHierarchyObject* sender = nullptr);

    CGUIListBox* GetList() const;
    CGUIEdit* GetEditbox() const;

private:
    void Post(int command);
    void ShowContainers(bool select);
    void FocusEditbox();
    bool IsUsable(const char* name) const;
    void SetUsable(const char* name, bool usable);
    bool IsTutorialChecked() const;
    int CheckedIndex(const char* group) const;

    CGUICmdBindingTable m_bindings;         // owned entries
    int m_mode = MODE_SELECT;
    CProfileManager* m_profiles = nullptr;  // not owned: the game application's
};
