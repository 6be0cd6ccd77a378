#pragma once

// The screen after a mission: whether it was won or lost, the mission's statistics (each label one
// ready-made text of the statistics) and the items the squad brought back, one row each. ButtonDone,
// Enter or Space leave it (application command 74), after which the game application hands the
// results to the strategic layer. The game application makes one from its definition, keeps it and
// fills it each time the screen is entered. Main thread only.

#include "game/shell/screens/ShellScreens.h"
#include "libvorrel/gui/objects/CGUICmdBinding.h"

class CGUIListBox;
class CTactGame;

class CDebriefingWnd : public CDebriefingScreen
{
public:
    static constexpr int KEY_ENTER = 13, KEY_SPACE = 32, KEY_UP = 38, KEY_DOWN = 40;
    static constexpr int APP_DONE = 74;
    static constexpr int EV_CLICK = 5;
    static constexpr const char* TEXTS = "DebriefingWnd";
    static constexpr const char* ROW_TEMPLATE = "ControlItem";

    explicit CDebriefingWnd(GUIScreen* desktop);
    ~CDebriefingWnd() override;
    static CGUIWnd* Make(GUIScreen* desktop);

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    int ReadDefinition(Loader& loader) override;
    // Shown over a mission that has just ended: the application console, when it was left open in
    // the mission, closes, so that it neither covers the results nor takes their keys.
    bool Show() override;

    // The application's hook on entering the screen: Fill.
    void Prepare() override { Fill(); }
    // Every control filled from the mission's game (the application's current one, else the one
    // given with SetGame); controls the definition lacks are skipped.
    void Fill();
    // The game a window outside the game application fills from (not owned; null: none).
    void SetGame(CTactGame* game) { m_game = game; }

    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    int OnKeyDown(int key, int repeat, int flags) override;

    // The named control anywhere in the window; null when the definition lacks it.
    CGUIWnd* Control(const char* name) const;
    CGUIListBox* GetItemList() const;
    int GetBindingCount() const { return int(m_bindings.size()); }

private:
    void BindControls();
    void FreeBindings();
    void OnDone(CGUIHierarchyObject*);
    void Leave();
    void CloseConsole();
    CTactGame* Game() const;
    void SetLabel(const char* name, const olk::CAString& text);
    void FillItems(CTactGame& game);

    CGUICmdBindingTable m_bindings;   // owned entries
    CTactGame* m_game = nullptr;      // not owned
};
