#pragma once

// The inventory panel of the equipment screens: the control that the "INVENTORY_PANEL" definition
// blocks make ("InventoryPanel"). It shows the current soldier's slots as grids of squares with an
// item control in the square where each item lies, and turns the drop of a dragged item control onto
// a square into a transaction of the equipment state. While an item or a drone is being composed it
// shows the composition's places instead. Behind the grids the soldier (or the composed drone)
// stands in the panel's own scene, seen through the unit or the drone camera, and the labels
// "Load" and "Speed" of "ContainerLoad" show what he carries and how fast it leaves him.
//
// Layout the definition gives: a container per container kind ("Human", "Cyborg", "Psionic",
// "Dron", "Weapon", "HeavyArmour", "LightArmour", "OtherCompose"), inside each a container per slot
// named by the slot's kind, and inside those the squares "Square<row><column>". A control the
// definition lacks is no fault: what needs it does nothing. The grids are rebuilt lazily at the
// next frame after a placement. The equipment state and the host are not owned; item controls are
// owned by their squares. Main thread only.

#include "game/equipgui/BoundPanel.h"
#include "game/equipgui/CScenePanel.h"

#include <vector>

class CEquipmentManager;
class CGUIHierarchyObject;
class CInventory;
class CItem;
class CStratUnit;
class IEquipPanelHost;

class CInventoryPanel : public TBoundPanel<CScenePanel>
{
public:
    static constexpr const char* UNIT_CAMERA = "Tactical/Configs/Cameras/EquipmentUnitCamera.TXT";
    static constexpr const char* DRONE_CAMERA = "Tactical/Configs/Cameras/EquipmentDroneCamera.TXT";
    // The picture shape of a one-handed item in a hand.
    static constexpr const char* HAND_SHAPE = "2,5x2";

    explicit CInventoryPanel(CGUIWnd* parent);
    CInventoryPanel(const CInventoryPanel& source);
    ~CInventoryPanel() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    CGUIControl* Clone() override;
    bool OnShow() override;     // the per-frame update runs from now on
    void OnUpdate() override;   // Rebuild, then the scene follows the GUI time

    void BuildBindings() override;
    // The equipment state whose current soldier and composition the panel shows, and the window
    // that holds it; neither owned.
    void SetLinks(CEquipmentManager* rules, IEquipPanelHost* window);
    CEquipmentManager* GetEquipment() const { return m_rules; }

    // HideAllContainers, ShowContainer, ShowSlots.
    void Refresh() override;
    // Refresh, then the hook of a finished refresh.
    void RefreshAndNotify();
    // Refresh when a placement marked the grids dirty.
    void Rebuild();
    void MarkDirty() { m_dirty = true; }
    bool IsDirty() const { return m_dirty; }

    // The labels "Load" and "Speed" for the soldier's carried weight; nothing for none.
    virtual void ShowLoad(CStratUnit* unit);
    // The camera of the unit or of the composed drone, and the soldier's model in the scene.
    virtual void UpdateCamera();
    // Called after RefreshAndNotify; nothing here.
    virtual void OnRefreshed() {}
    // Turns the drop of the dragged control onto the square into a transaction. A refused drop
    // puts the item back where it came from, silently; silent drops show no refusal message;
    // handsOnly lets only the hands, the belt and the backpack take it.
    virtual void OnPlace(CGUIWnd* square, CGUIWnd* dragged, bool silent, bool handsOnly);
    // A new item control for the item in the square at (x, y) of the slot kind; null (nothing
    // made) without such a square.
    virtual CGUIWnd* PlaceItem(CItem* item, int x, int y, int kind, bool selectable);
    virtual void HideAllContainers();

    void ShowContainer();
    void ShowSlots();
    void ShowSlotItems(int kind);
    // The square at (x, y) of the slot kind in the container shown; null when there is none.
    CGUIWnd* FindSquare(int x, int y, int kind) const;
    // Every grid square of the slot kind in the container shown is emptied.
    void ClearSlotSquares(int kind);
    // The control goes into the square at (x, y) of the slot kind (draggable unless the slot is an
    // implant's); with an item given its picture follows.
    void PutControl(CGUIWnd* control, int x, int y, int kind, const CItem* item = nullptr);
    // The drop handler (event 25): a drop onto a square or onto an item control in one.
    void OnDrop(CGUIHierarchyObject* target);

    // The scene's lifetime around a mission: the scene goes, and comes back with its cameras.
    void ReleaseScene();
    void RestoreScene();
    void AddCameras();

    // The picture of the item's control: the shape (the hand shape for a one-handed item in a
    // hand) in the variant of its usability for the soldier (none in a composition).
    static const char* ItemPicture(const CItem& item, int kind, int usability);

    const std::vector<int>& GetShownSlots() const { return m_shownSlots; }
    int GetUnitCamera() const { return m_unitCamera; }
    int GetDroneCamera() const { return m_droneCamera; }
    bool IsDropHandled() const { return m_dropHandled; }
    bool GetRetryToggle() const { return m_retryToggle; }
    void SetAnimateModel(bool on) { m_animateModel = on; }

protected:
    // The container shown: the composition's in a composition, else that of the current soldier's
    // inventory kind; null without either.
    CGUIWnd* ShownContainer() const;
    CInventory* Inventory() const;
    CStratUnit* CurrentUnit() const;
    bool InComposition() const;
    bool IsDroneComposition() const;
    // The dragged item could not be placed: back to its square, silently, or to the window.
    void Fallback(CGUIWnd* dragged);
    void AfterDrop();

    CEquipmentManager* m_rules = nullptr;   // not owned
    IEquipPanelHost* m_window = nullptr;    // not owned
    bool m_dropHandled = false;
    bool m_dirty = false;
    bool m_animateModel = true;
    bool m_retryToggle = false;
    int m_droneCamera = -1;
    int m_unitCamera = -1;
    unsigned m_lastTime = 0;   // GUI time of the previous frame (ms); 0 before the first
    std::vector<int> m_shownSlots;
};
