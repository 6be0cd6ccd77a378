#pragma once

// The squad's panel of the tactical screens: one soldier panel per squad slot ("PanelSoldier1" ...
// "PanelSoldier7") with the soldier's face, read from its own block of the window's definition, in
// which "HAND_PANEL" blocks make hand panels and "TACT_XICHT_PANEL" blocks the faces. It shows each
// slot's soldier of the mission's unit manager, marks the selected soldiers and colours their names
// with their slot's colour. Main thread only.

#include "libvorrel/gui/controls/CGUIControl.h"

#include <array>

class CTactXichtPanel;
class CUnitMng;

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

    // The block of a keyword: "HAND_PANEL" a hand panel, "TACT_XICHT_PANEL" a face; null for any
    // other keyword.
    CGUIControl* CreatePanel(int keyword, CGUIWnd* parent);
    // Finds the soldier panels and their portraits.
    void BuildBindings();
    CGUIWnd* GetSoldierPanel(int slot) const;
    CGUIWnd* GetPortrait(int slot) const;
    // The face of the slot; null when its portrait is not one.
    CTactXichtPanel* GetFace(int slot) const;
    // The mission's unit manager, whose slots the panel shows (not owned; null: none).
    void SetUnits(CUnitMng* units) { m_units = units; }
    // Shows the squad's slots as they are now: each slot's soldier with his face and name in his
    // slot's colour, unselected; the panel of a slot without a soldier hidden.
    void Refresh();
    // The faces' heads linked to their soldiers again, or let go (another screen shows them).
    void ShowFaces();
    void ClearFaces();
    // The name in the slot's colour on black, or black on the slot's colour while selected.
    void SetNameColour(int slot, bool selected);
    // The selection frame shown (hidden) and the name coloured for it.
    void MarkSelected(int slot);
    void MarkUnselected(int slot);
    bool IsMarkedSelected(int slot) const;
    // The marker colour of a squad slot, red, green and blue in 0 ... 1; false outside 0 ... 6.
    static bool GetSlotColour(int slot, float rgb[3]);

private:
    CGUIWnd* SlotControl(int slot, const char* name) const;

    CUnitMng* m_units = nullptr;
    std::array<CGUIWnd*, SLOTS> m_panels{};
    std::array<CGUIWnd*, SLOTS> m_portraits{};
    std::array<bool, SLOTS> m_selected{};
};
