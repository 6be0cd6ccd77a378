#pragma once

// The strategic screen on which the player fits out the spaceship for the final assault: modules of
// the store (engines, control modules, storage modules, living quarters) are dragged from the
// components list "ListboxComponents" into the ship's grid (the inventory panel, CSpaceshipInventoryPanel),
// the gauges show the storage and living capacity against what is loaded, a 3D view of the ship in
// "ControlViewPort" shows the fitted modules, and buttons lead to loading the crew and cargo (118),
// back to the globe (117) or to the assault (116). Items move only through the strategic game's
// equipment manager; the window decides what is listed, where an item may be dropped and what the
// gauges show. Controls a drop has to delete are taken out of the toolkit's drag first and deleted
// only after the drop dispatch has returned. Made once by the application from its definition and
// rebound to the game each time it is asked for. Main thread only.

#include "game/shell/screens/ShellScreens.h"
#include "libvorrel/gui/objects/CGUICmdBinding.h"

#include <memory>
#include <vector>

class CEquipmentManager;
class CGUIListBox;
class CInventory;
class CItem;
class CSceneObject;
class CSpaceshipInventoryPanel;
class CStoreItem;
class CStratGame;
class SceneNode;
class SpaceShip;

class CSpaceshipConstructionWnd : public CSpaceshipScreen
{
public:
    // Application commands the window posts.
    enum Command { CMD_ASSAULT = 116, CMD_RETURN = 117, CMD_LOAD = 118 };
    enum Event { EV_CLICKED = 5, EV_DRAG_STARTED = 24, EV_DROPPED = 25, EV_LEFT_DOWN = 26 };
    enum Key { KEY_BACKSPACE = 8, KEY_ENTER = 13, KEY_ESCAPE = 27, KEY_INSERT = 45, KEY_DELETE = 46 };
    // The slot classes of the components listed: living quarters, storage, engine, control module.
    static constexpr int FIRST_MODULE_CLASS = 16, LAST_MODULE_CLASS = 19;
    static constexpr const char* STORE_LIST_NAME = "Store";
    static constexpr const char* CAMERA_FILE = "Strategic/Configs/Cameras/spaceship.TXT";
    // The parts of the ship scene, in the order they are built.
    static constexpr int PART_COUNT = 23;
    enum Part { P_BODY, P_ENGINE1, P_ENGINE2, P_CONTROL, P_END0, P_EXTRA, P_END1, P_STORAGE0 = 7, P_LIVING0 = 15 };

    explicit CSpaceshipConstructionWnd(GUIScreen* desktop);
    ~CSpaceshipConstructionWnd() override;
    static CGUIWnd* Make(GUIScreen* desktop);

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    int ReadDefinition(Loader& loader) override;
    // DUMMY_ITEM_PANEL, ITEM_PANEL, INVENTORY_PANEL and SCENE_PANEL, also inside containers.
    int ReadCustomChild(Loader& loader) override;
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;

    void SetStratGame(CStratGameSeam* game) override;
    void SetGame(CStratGame* game);
    CStratGame* GetGame() const { return m_game; }
    void ReleaseView() override { DestroyShipScene(); }

    // Shows the window, builds the ship scene when there is none, refreshes everything.
    bool Show() override;
    // Backspace and Insert load, Enter starts the assault, each only while its button is shown and
    // enabled; Escape returns and Delete unloads always. Those answer 0, other keys 1.
    int OnKeyDown(int key, int repeat, int flags) override;
    // A pending refresh, and the controls the last drop gave up are deleted.
    void OnUpdate() override;
    // A drop onto the window itself: the held item goes back to the store.
    bool OnDrop(CGUICmdTarget* dragged) override;
    // The ship scene in the rectangle of "ControlViewPort", over the window's interface (whose face
    // would cover a scene drawn before it).
    void OnAfterRender() override;

    void Refresh();
    void UpdateCapacities();
    // The gauge of a load: 100 without capacity or when overloaded, else actual x 100 / capacity.
    static int GaugePercent(int actual, int capacity);
    void ClearInfo();
    void ShowItemInfo(const CItem* item);
    bool IsRefreshPending() const { return m_refreshPending; }
    void RequestRefresh() { m_refreshPending = true; }

    void OnLoad(CGUIHierarchyObject* sender = nullptr);
    void OnUnload(CGUIHierarchyObject* sender = nullptr);
    void OnReturn(CGUIHierarchyObject* sender = nullptr);
    void OnMyrmecolAssault(CGUIHierarchyObject* sender = nullptr);
    void OnDragStarted(CGUIHierarchyObject* sender);
    void OnDroppedOnChild(CGUIHierarchyObject* target);
    void OnItemPressed(CGUIHierarchyObject* sender);

    // A new item control cloned from the components list's template, or null without one.
    CGUIWnd* CreateItemControl();
    // The dragged control leaves the toolkit's drag and the focus; it is deleted after the dispatch.
    void DiscardControl(CGUIWnd* control);
    // The held item goes back to the store.
    void ReturnHeldItem();
    // The slot kind named by the control's square's container, 0 for the store list, 1 for
    // "ListboxAmmo"; 39 for anything else.
    static int SourceKindOf(CGUIWnd* control);

    // The ship scene.
    void BuildShipScene();
    void UpdateShipModel();
    void DestroyShipScene();
    bool HasShipScene() const { return m_root != nullptr; }
    CSceneObject* GetShipScene() const { return m_scene.get(); }
    SceneNode* GetPartNode(int part) const { return part >= 0 && part < PART_COUNT ? m_parts[part] : nullptr; }
    int GetModelLoads() const { return m_modelLoads; }

    CSpaceshipInventoryPanel* GetInventoryPanel() const { return m_inventoryPanel; }
    CGUIListBox* GetComponentsList() const { return m_components; }
    CGUIWnd* GetSelectedItem() const { return m_selected; }
    CGUIWnd* Control(const char* name) const { return AsWnd(FindChild(name)); }

private:
    void FindControls();
    void RegisterHandlers();
    void SetGauge(const char* name, int actual, int capacity);
    void UpdateListEntry(CGUIWnd* entry, int storeId);
    // The dragged control shows the picture of the item's shape (none: as it is).
    static void SetItemIcon(CGUIWnd* control, const CItem* item);
    void Select(CGUIWnd* control);
    bool IsButtonLive(const char* name) const;
    void PostCommandAndHide(int code);

    CGUICmdBindingTable m_bindings;   // owned entries
    CStratGame* m_game = nullptr;     // not owned
    SpaceShip* m_ship = nullptr;      // not owned
    CEquipmentManager* m_rules = nullptr;   // not owned
    CSpaceshipInventoryPanel* m_inventoryPanel = nullptr;   // the window's child
    CGUIWnd* m_viewPort = nullptr;                          // the window's child
    CGUIListBox* m_components = nullptr;                    // the window's child
    CGUIListBox* m_info = nullptr;                          // the window's child
    CGUIWnd* m_selected = nullptr;                          // the window's child, or null
    bool m_refreshPending = false;
    std::vector<std::unique_ptr<CGUIWnd>> m_discarded;      // controls a drop gave up

    std::unique_ptr<CSceneObject> m_scene;
    SceneNode* m_root = nullptr;   // the scene's; also the mark that the scene is built
    SceneNode* m_parts[PART_COUNT] = {};
    int m_modelLoads = 0;
    bool m_missingReported = false;
};
