#pragma once

// The inventory panel of the mission's equipment screen ("TACT_INVENTORY_PANEL", named
// "TactInventoryPanel"): the selected soldier's slots as grids over the mission's own 3D scene,
// which it draws instead of a scene of its own. The soldier shown stands posed at the scene's
// pose-preview point, away from the map, and the panel looks at him from the front through a
// camera of its own (the full-body equipment camera's field of view), which it adds to the
// mission's scene once; the mission's root, hidden while the screen is up, is shown for the
// panel's drawing only. Only the hands, the belt and the backpack can be rearranged: items of the
// other slots are shown but cannot be dragged, and a drop onto their squares goes back where it
// came from. The mission's scene is not owned: the panel lets go of it when it is destroyed.
// Main thread only.

#include "game/equipgui/CInventoryPanel.h"

class CSceneObject;
class SceneCamera;
class UScene;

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
    // The active member's unit has its models built again and stands posed for the panel; the
    // unit posed before goes back to its place.
    void OnRefreshed() override;
    // The posed unit goes back to its place in the mission (the window closes).
    void ReleasePose();
    int GetPosedUnitId() const { return m_posedUnitId; }
    // The mission's scene through the panel's front camera, its root shown for this drawing only.
    void Draw() override;
    // Only the panel's own camera is fitted to the panel: the mission's cameras keep their views.
    void UpdateViewport() override;
    // The panel's camera in the mission's scene, made the first time; null without a scene.
    SceneCamera* FrontCamera();
    void OnPlace(CGUIWnd* square, CGUIWnd* dragged, bool silent, bool handsOnly) override;
    CGUIWnd* PlaceItem(CItem* item, int x, int y, int kind, bool selectable) override;
    // The containers of the soldiers' kinds: "Human", "Cyborg" and "Psionic".
    void HideAllContainers() override;

private:
    // The posed unit's drone flag decides where the camera looks.
    void AimFrontCamera(bool drone);

    SceneCamera* m_frontCamera = nullptr;   // owned by the scene it was added to
    const UScene* m_cameraScene = nullptr;  // the scene the camera was added to
    int m_frontCameraIndex = -1;
    int m_posedUnitId = -1;
    bool m_posedDrone = false;
};
