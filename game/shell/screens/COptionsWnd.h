#pragma once

// The options screen. Its controls are bound by name to the options of the options store: a float
// option is a slider (position 0..1), a bool option a check box, an int option a select box. Every
// change of a control is written into the configuration at once (volumes are heard on the next
// frame); OK saves the options and key map to the profile, Cancel writes back the values that were in
// force when the window was filled. The key-binding sheet shows two buttons per key-map entry; a
// click runs the key-code scan dialog and assigns the key taken there, after the player settled any
// conflict with other entries. On leaving, the window posts 80 + origin. Without a profile manager the
// window fills nothing and saves nothing. The window lives for the whole run. Main thread only.

#include "game/shell/screens/ShellScreens.h"

#include "libvorrel/gui/objects/CGUICmdBinding.h"
#include "olk/CAString.h"
#include "olk/CWString.h"

#include <vector>

class CGUISelectBox;
class CGUIScrollBar;

class COptionsWnd : public COptionsScreen
{
public:
    // The origins: main menu, globe, strategic system menu, tactical screen, tactical system menu.
    static constexpr int ORIGIN_COUNT = 5;
    static constexpr int CLOSE_COMMAND = 80;   // posted as 80 + origin

    explicit COptionsWnd(GUIScreen* desktop);
    ~COptionsWnd() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    void SetMode(int mode) override { SetOrigin(mode); }
    void SetOrigin(int origin) { m_origin = origin; }
    int GetOrigin() const { return m_origin; }
    void SetProfileManager(CProfileManager* profiles) override { m_profiles = profiles; }
    // Open: the controls and the key sheet filled, the filled flag set, options-applied cleared.
    void Refresh() override { Open(); }
    void Open();
    bool Show() override;   // and the default cursor
    bool IsFilled() const { return m_filled; }

    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    // Tab (Shift+Tab backwards), Enter and Escape: 0 (handled); any other key 1.
    int OnKeyDown(int key, int repeat, int flags) override;
    // While filled, the sound options reach the sound and music engines.
    void OnUpdate() override;

    void Fill();
    void OK(CGUIHierarchyObject* sender = nullptr);
    void Cancel(CGUIHierarchyObject* sender = nullptr);
    // Hides the window and posts 80 + origin; an origin outside 0..4 does nothing but clear the flag.
    void Close();
    void SystemDefaults(CGUIHierarchyObject* sender = nullptr);
    void Defaults(CGUIHierarchyObject* sender = nullptr);
    void KeyDefaults(CGUIHierarchyObject* sender = nullptr);
    void OnValueChanged(CGUIHierarchyObject* sender);
    void OnCheckBoxChanged(CGUIHierarchyObject* sender);

    // The key-binding sheet.
    void FillKeySheet();
    void RefreshKeyEntry(int entry);
    void RestoreKeySheet();
    void OnKeyButtonClicked(CGUIHierarchyObject* sender);
    // Gives the key text to the slot of the entry that names the control, after any conflict was
    // settled; a control that no entry names changes nothing.
    void AssignKey(const char* controlName, const char* keyText);

    struct VideoMode
    {
        olk::CAString text;
        int modeNumber;
    };
    const std::vector<VideoMode>& GetVideoModes() const { return m_videoModes; }
    const std::vector<int>& GetAntialiasingLevels() const { return m_antialiasingLevels; }
    // The first "%s" of the text replaced by the value. Translated texts may come from outside the
    // shipped data (a remote pack), so they are never used as a format.
    static olk::CWString InsertIntoText(const olk::CWString& text, const olk::CWString& value);
    // The slider's own text becomes its position in whole percent ("50%").
    static void RefreshPercentText(CGUIScrollBar* slider);
    // The index of the select box's selected item among its items; -1 when none is selected.
    static int GetSelectedIndex(const CGUISelectBox* box);

private:
    struct FilledValues
    {
        float gamma = 0.5f;
        int scaleTextures = 0;
        int shaders = 0;
        int videoMode = 0;
        int antialiasing = 0;
        bool trueColor = false;
        bool oldVAMode = false;
        bool useShaders = false;
        bool smartGamma = false;
    };

    void FillVideoModes();
    void FillAntialiasingLevels();
    void FillSelectBox(CGUISelectBox* box, int value, bool videoModes);
    void Reopen();   // Fill, key sheet, filled flag, options-applied cleared
    void SetGamma(float value);
    void SetNeutralGamma();
    void SelectNextPage(bool backwards);
    // The conflict dialog at the mouse: its answer bits.
    int RunConflictDialog(const olk::CWString& conflicts);
    olk::CWString Describe(int entry) const;

    CGUICmdBindingTable m_bindings;          // owned entries
    int m_origin = 0;
    CProfileManager* m_profiles = nullptr;   // not owned
    bool m_filled = false;
    std::vector<VideoMode> m_videoModes;
    std::vector<int> m_antialiasingLevels;
    FilledValues m_atFill;
};
