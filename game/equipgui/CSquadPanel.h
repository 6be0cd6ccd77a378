#pragma once

// The squad's panel of the tactical screens: one soldier panel per squad slot ("PanelSoldier1" ...
// "PanelSoldier7") with the soldier's portrait, read from its own block of the window's definition,
// in which "HAND_PANEL" blocks make hand panels and "TACT_XICHT_PANEL" blocks the portraits' holders.
// It marks the selected soldiers and colours their names with their slot's colour. Main thread only.

#include "libvorrel/gui/controls/CGUIControl.h"

#include <array>

class CGUICmdBinding;

class CSquadPanel : public CGUIControl
{
public:
    static constexpr int SLOTS = 7;

    explicit CSquadPanel(CGUIWnd* parent);
    ~CSquadPanel() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    int ReadCustomChild(Loader& loader) override;
    int ReadDefinition(Loader& loader) override;

    // The block of a keyword: "HAND_PANEL" a hand panel, "TACT_XICHT_PANEL" a plain container; null
    // for any other keyword.
    CGUIControl* CreatePanel(int keyword, CGUIWnd* parent);
    // Finds the soldier panels and their portraits.
    void BuildBindings();
    CGUIWnd* GetSoldierPanel(int slot) const;
    CGUIWnd* GetPortrait(int slot) const;
    // Shows the squad's slots as they are now (names and colours).
    void Refresh();
    void ClearFaces() {}
    void SetNameColour(int slot, int red, int green, int blue);
    void MarkSelected(int slot);
    void MarkUnselected(int slot);
    bool IsMarkedSelected(int slot) const;

private:
    std::array<CGUIWnd*, SLOTS> m_panels{};
    std::array<CGUIWnd*, SLOTS> m_portraits{};
    std::array<bool, SLOTS> m_selected{};
};
