#pragma once

// The dialogs of the diplomacy page: the base management window makes the selected race the
// diplomacy's partner race, disables itself and has the application show one of them. Each works on
// the game the application gives it, closes itself by hiding and posting its closing command, and
// tells the application through its change flag (IsAccepted) whether the page must be refreshed.
// CAskForMaterialWnd asks the partner race for one kind of resource; CSendMaterialWnd gives it
// shares of the player's three stocks, chosen on three sliders. Made once by the application from
// their definitions and kept for the whole run; controls are found by name when used. Main thread.

#include "game/shell/screens/ShellScreens.h"
#include "libvorrel/gui/objects/CGUICmdBinding.h"

#include <cstdint>

class CDiplomacy;
class CGeosphere;
class CStratGame;

// The message box of the diplomacy page and its dialogs (flags 1024, the kind given), its caption
// and body keys translated in the message box's text group.
void ShowDiplomacyMessage(int kind, const char* captionKey, const char* bodyKey);
constexpr const char* DIPLOMACY_MESSAGE_TEXTS = "ZUNDialogWnd";

// What the three dialogs share: the game, the change flag, the bindings and the closing command.
class CDiplomacyDialog : public CRequestScreen
{
public:
    static constexpr int EV_SELECTION = 3, EV_CLICKED = 5, EV_DOUBLE_CLICK = 28;
    static constexpr int KEY_ENTER = 13, KEY_ESCAPE = 27, KEY_UP = 38, KEY_DOWN = 40;

    CDiplomacyDialog(GUIScreen* desktop, int closeCommand);
    ~CDiplomacyDialog() override;

    bool IsDerivedFrom(const char* name) const override;
    // Framed unless the definition frames the window itself; the window takes events from here on.
    int ReadDefinition(Loader& loader) override;
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;

    void SetStratGame(CStratGameSeam* game) override;
    virtual void SetGame(CStratGame* game) { m_game = game; }
    CStratGame* GetGame() const { return m_game; }
    bool IsAccepted() const override { return m_changed; }

    // Hides the dialog and posts its closing command.
    void Close();
    CGUIWnd* Control(const char* name) const { return AsWnd(FindChild(name)); }

protected:
    template <class T>
    void Bind(void (T::*handler)(CGUIHierarchyObject*), int event, const char* control)
    {
        m_bindings.push_back(new CGUICmdBinding(static_cast<T*>(this), handler, event, control));
    }
    CDiplomacy* GetDiplomacy() const;
    CGeosphere* GetGlobe() const;
    int PartnerRace() const;
    // The player's stock of a resource (0 human, 1 cyborg, 2 psionic); 0 without a globe.
    int32_t Stock(int kind) const;

    bool m_changed = false;

private:
    CGUICmdBindingTable m_bindings;   // owned entries
    CStratGame* m_game = nullptr;     // not owned
    int m_closeCommand;
};

class CAskForMaterialWnd : public CDiplomacyDialog
{
public:
    static constexpr int CMD_CLOSE = 130;
    static constexpr const char* BOXES[3] = {"CheckboxHuman", "CheckboxCyber", "CheckboxPsionic"};

    explicit CAskForMaterialWnd(GUIScreen* desktop);
    static CGUIWnd* Make(GUIScreen* desktop);

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;

    // Clears the change flag and the three boxes, then shows the dialog.
    bool Show() override;
    // Enter asks, Escape closes; other keys are not handled (1).
    int OnKeyDown(int key, int repeat, int flags) override;

    // The model grants the request only for exactly one checked box: then the retrieved message is
    // shown and the change flag set. The dialog closes in every case.
    void OnYes(CGUIHierarchyObject* sender = nullptr);
    void OnCancel(CGUIHierarchyObject* sender = nullptr);
};

class CSendMaterialWnd : public CDiplomacyDialog
{
public:
    static constexpr int CMD_CLOSE = 132;
    static constexpr const char* SLIDERS[3] = {"sbHuman", "sbCyber", "sbPsionic"};
    static constexpr float START_SHARE = 0.2f;
    // A slider's knob, as a share of its track: the knob's place shows the share to send (the
    // bar's own refresh makes it as long as the track, which leaves it no room to move).
    static constexpr float KNOB_SHARE = 0.125f;

    explicit CSendMaterialWnd(GUIScreen* desktop);
    static CGUIWnd* Make(GUIScreen* desktop);

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;

    // Clears the change flag, puts the sliders at their start and shows the dialog.
    bool Show() override;
    int OnKeyDown(int key, int repeat, int flags) override;

    // Each slider starts at a fifth of its stock, at 0 for a stock of 0 or less.
    void ResetSliders();
    // A slider whose stock is 0 or less is disabled (nothing to send) and stands at 0; the others
    // stand at their position, which a drag then starts from; each shows its amount.
    void SetSliders(float human, float cyborg, float psionic);
    // The slider's share of the present stock, truncated, within 0..stock (0 for a stock of 0 or
    // less and without the slider).
    int32_t Amount(int kind) const;

    void OnSlider(CGUIHierarchyObject* sender);
    // Sends the three amounts as they are now, sets the change flag and closes.
    void OnYes(CGUIHierarchyObject* sender = nullptr);
    void OnCancel(CGUIHierarchyObject* sender = nullptr);

private:
    void ShowAmount(int kind);
};
