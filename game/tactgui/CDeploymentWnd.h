#pragma once

// The screen before a mission with a deployment stage: the player looks over the mission's minimap
// scene with the tactical camera, points at the landing points the map offers and clicks the one
// where the squad lands, then confirms (ButtonDone, Enter: application command 63) or goes back to
// the globe (ButtonCancel, Esc: 64). Keys go through the key map like the tactical window's, but
// only the camera commands and the landing choice are listened to, and the mouse buttons are matched
// here directly. The game application makes one from its definition, keeps it and binds it to the
// tactical game each time the screen is entered. It is a loading window of kind 10 that finishes
// nothing itself. Main thread only.

#include "game/shell/screens/ShellScreens.h"
#include "libvorrel/gui/objects/CGUICmdBinding.h"

#include <vector>

class CKeyBindings;
class CTactGame;

class CDeploymentWnd : public CDeploymentScreen
{
public:
    static constexpr int KEY_ENTER = 13, KEY_ESCAPE = 27;
    // Virtual keys of the mouse buttons in the key map, and its modifier bits.
    static constexpr int VK_LEFT_BUTTON = 1, VK_RIGHT_BUTTON = 2, VK_MIDDLE_BUTTON = 4;
    static constexpr int MOD_ALT = 1, MOD_CTRL = 2, MOD_SHIFT = 4;
    static constexpr int APP_START_MISSION = 63, APP_CANCEL = 64;
    static constexpr int COMMAND_HOVER = 140;
    static constexpr int TUTORIAL_TOPIC = 11;
    static constexpr int EV_CLICK = 5;
    // The camera parameter the wheel sets.
    static constexpr int CAMERA_WHEEL_PARAMETER = 30;

    // The codes the window listens to, in the order one key event fires them.
    const std::vector<int>& GetListenedCommands() const { return m_listenedCommands; }

    explicit CDeploymentWnd(GUIScreen* desktop);
    ~CDeploymentWnd() override;
    static CGUIWnd* Make(GUIScreen* desktop);

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    // The base reading, then ButtonDone and ButtonCancel found.
    int ReadDefinition(Loader& loader) override;

    // --- the application's hooks -------------------------------------------------------------------
    void SetTactGame(CTactGameSeam* game) override;
    void SetKeyBindings(CKeyBindings* bindings) override { m_keyBindings = bindings; }
    void Start() override { TriggerTutorial(); }
    // Binds the mission's game (null: none); ButtonDone is usable only while it has a prepared
    // deployment.
    void SetGame(CTactGame* game);
    // Tutorial topic 11, once.
    void TriggerTutorial();

    bool Show() override;
    void OnUpdate() override;
    void OnCustomDraw() override;
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    int OnKeyDown(int key, int repeat, int flags) override;
    int OnKeyUp(int key) override;
    int OnWheel(int steps) override;
    void OnLeftDownHook(int x, int y) override;
    void OnLeftUpHook(int x, int y) override;
    void OnRightDownHook(int x, int y) override;
    void OnRightUpHook(int x, int y) override;
    void OnMiddleDownHook(int x, int y) override;
    void OnMiddleUpHook(int x, int y) override;
    void OnMouseDelta(int dx, int dy) override;

    // The key-binding input of a key (not a mouse button): the listened codes its binding matches
    // exactly are pressed, and on release every listened code bound to the key is let go, each with
    // four zeros.
    void OnInput(int key, int modifiers, bool pressed);
    // A mouse button pressed or let go with the modifier bits, at the pointer: the left button
    // matches bindings with exactly those bits, the right and middle ones bindings without
    // modifiers; a release lets go of every listened code bound to the button.
    void OnButton(int button, int modifiers, bool pressed);
    // The current modifier bits (alt 1, ctrl 2, shift 4) from the window manager's key table.
    int CurrentModifiers() const;

    CTactGame* GetGame() const { return m_game; }
    CKeyBindings* GetKeyBindings() const { return m_keyBindings; }
    int GetBindingCount() const { return int(m_bindings.size()); }

private:
    void BindControls();
    void FillListenedCommands();
    void FreeBindings();
    // The listened codes whose bindings the key (or button) matches: pressed, those matched with
    // exactly the modifier bits; let go, every one bound to it. atPointer: the press or release
    // carries the pointer's place (a mouse button), else four zeros.
    void MatchListened(int key, int modifiers, bool pressed, bool atPointer);
    void OnDone(CGUIHierarchyObject*);
    void OnCancel(CGUIHierarchyObject*);
    void HideAndPost(int code);
    // Whether the control is there, shown and enabled.
    static bool IsUsable(const CGUIWnd* control);
    void UpdateDoneButton();
    bool HasDeploymentPhase() const;
    // The pointer in window pixels and the window's size.
    void Press(int code, bool withPointer);
    void Release(int code, bool withPointer);

    CGUICmdBindingTable m_bindings;          // owned entries
    CTactGame* m_game = nullptr;             // not owned
    CKeyBindings* m_keyBindings = nullptr;   // the application's; not owned
    std::vector<int> m_listenedCommands;
    CGUIWnd* m_buttonDone = nullptr;         // children of the window (null: missing)
    CGUIWnd* m_buttonCancel = nullptr;
};
