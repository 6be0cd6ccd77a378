#pragma once

// The inventory panel of the mission's equipment screen ("TACT_INVENTORY_PANEL", named
// "TactInventoryPanel"): the selected soldier's slots as grids over the mission's own 3D scene,
// which it draws through that scene's active camera instead of a scene of its own. Only the hands,
// the belt and the backpack can be rearranged: items of the other slots are shown but cannot be
// dragged, and a drop onto their squares goes back where it came from. The mission's scene is not
// owned: the panel lets go of it when it is destroyed. Main thread only.

#include "game/equipgui/CInventoryPanel.h"

class CSceneObject;

class CTactInventoryPanel : public CInventoryPanel
{
public:
    explicit CTactInventoryPanel(CGUIWnd* parent);
    ~CTactInventoryPanel() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    // The panel draws the engine scene of the mission's scene object from now on (null: none).
    void AttachScene(CSceneObject* mission);

    // The mission's scene keeps its own camera.
    void UpdateCamera() override {}
    // The units' models follow the active member's working inventory.
    void OnRefreshed() override;
    void OnPlace(CGUIWnd* square, CGUIWnd* dragged, bool silent, bool handsOnly) override;
    CGUIWnd* PlaceItem(CItem* item, int x, int y, int kind, bool selectable) override;
    // The containers of the soldiers' kinds: "Human", "Cyborg" and "Psionic".
    void HideAllContainers() override;
};
