#pragma once

// The mission briefing between the globe and a mission: a text that tells where the mission comes
// from and what its objective is, and the player's decision: launch it (directly or after the
// pre-mission equipment screen), cancel, refuse it, have it resolved automatically, or send the
// Laputa towards it when it lies out of range. A hidden group of debug controls ("ContainerDebugResolve")
// resolves it at once with a chosen result; the window's console command shows them while
// "enable_system_console" is set. The window never changes screens itself: every decision hides it
// and posts an application command. Made once by the game application from its definition and kept
// for the whole run; every opening passes through SetMode and SetMission. Main thread only.

#include "game/shell/screens/ShellScreens.h"
#include "libvorrel/gui/objects/CGUICmdBinding.h"
#include "olk/CLocString.h"

class CMission;
class CStratGame;

class CBriefingWnd : public CBriefingScreen
{
public:
    // Application commands of the briefing.
    enum Command { CMD_GLOBE = 54, CMD_EQUIP = 55, CMD_LAUNCH = 56, CMD_ASSAULT_EQUIP = 126 };
    enum Mode { MODE_NORMAL = 0, MODE_MYRMECOL_ASSAULT = 1 };
    static constexpr int EV_CLICKED = 5;
    static constexpr int KEY_ENTER = 13, KEY_ESCAPE = 27, KEY_E = 69;
    static constexpr int FRAME_STYLE = 5;
    static constexpr int MAX_HEIGHT = 400;   // a longer text scrolls in the list box
    // The Laputa reaches missions within these great-circle distances (degrees).
    static constexpr float LAPUTA_RANGE = 14.0f;
    static constexpr float GREATER_LAPUTA_RANGE = 19.4f;

    explicit CBriefingWnd(GUIScreen* desktop);
    ~CBriefingWnd() override;
    // The maker the game application registers for the briefing.
    static CGUIWnd* Make(GUIScreen* desktop);

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    // Reads the definition, then lays the window out for texts of any length.
    int ReadDefinition(Loader& loader) override;

    // Mode 0 shows "ButtonCancel" and "ButtonLaunch", mode 1 hides both; any other value is only
    // stored.
    void SetMode(int mode) override;
    int GetMode() const { return m_mode; }
    // Fills the window for the mission: buttons, tooltips and the text. A mission that is not
    // briefed (a Reckon mission), a missing mission or a definition without the controls the
    // window needs closes it at once (54), and the Show that follows does nothing.
    void SetMission(CShellMission* mission, CStratGameSeam* game) override;
    CMission* GetMission() const { return m_mission; }
    // Flips the visibility of the debug-resolve controls.
    void ToggleDebugResolveControls();
    bool IsDebugResolveShown() const { return m_debugResolve; }
    const olk::CLocString& GetBriefingText() const { return m_briefing; }
    // Shows the text: the window grows with it from its defined height up to MAX_HEIGHT, a longer
    // text scrolls, and the list box starts at its top.
    void ShowText(const olk::CLocString& text);
    int GetInitialTextHeight() const { return m_initialTextHeight; }
    CGUIWnd* GetTextControl() const { return m_text; }

    // The toolkit's Show and the strategic cursor; nothing while the last SetMission closed the window.
    bool Show() override;
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    // Enter launches, Escape cancels, E equips (consumed); other keys pass on.
    int OnKeyDown(int key, int repeat, int flags) override;

    // The decisions, bound to the clicks of their buttons.
    void OnCancel(CGUIHierarchyObject* sender);
    void OnEquipSquad(CGUIHierarchyObject* sender);
    void OnLaunch(CGUIHierarchyObject* sender);
    void OnMoveLaputa(CGUIHierarchyObject* sender);
    void OnResolve(CGUIHierarchyObject* sender);
    void OnRefuse(CGUIHierarchyObject* sender);
    void OnAutoresolve(CGUIHierarchyObject* sender);

    // The briefing of the mission: the origin's paragraph that briefingOption chooses, "<BR>", and
    // the objective's text. An origin without a MissionOrigin record gives an empty text.
    static void BuildBriefingText(const CMission& mission, olk::CLocString& out);
    // Great-circle distance in degrees from the Laputa to the mission's globe point; 0 without a
    // globe point or without a globe.
    static float LaputaDistance(const CMission& mission, const CStratGame& game);

protected:
    virtual void RegisterHandlers();
    void FreeBindings();

private:
    void InitTextLayout();
    void ApplyDebugResolveControls();
    // The named control; null when the definition lacks it.
    CGUIWnd* Control(const char* name) const;
    // Usable when shown and enabled.
    bool IsUsable(const char* name) const;
    // Logs every required control the definition lacks; true when all are there.
    bool HasRequiredControls() const;
    void SetButtons();
    void Close();
    void Post(int code);
    olk::CLocString Translated(const char* key) const;
    void FinishMission(int result);

    CGUICmdBindingTable m_bindings;      // owned entries
    CGUIWnd* m_listBox = nullptr;        // "Listbox text"; not owned
    CGUIWnd* m_text = nullptr;           // its "text"; not owned
    int m_initialTextHeight = 0;
    CStratGame* m_game = nullptr;        // not owned
    CMission* m_mission = nullptr;       // not owned
    bool m_debugResolve = false;
    bool m_closed = false;               // the last SetMission closed the window
    int m_mode = MODE_NORMAL;
    olk::CLocString m_briefing;
};
