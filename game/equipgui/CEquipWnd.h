#pragma once

// The strategic layer's team and equipment screen: the store list with its filters, the item sheet,
// the soldier panels, the mode buttons and the keys of the four situations the shell shows it in
// (squad management, equipment before a mission, before the final assault, loading the spaceship).
// Items move only through the game's equipment state; the window builds its controls from its
// definition, updates the store list in place and leaves by posting application commands. It hosts
// the soldier panels of the screen. The game and the equipment state are the caller's; controls are
// the window's. A control the definition lacks is no fault: what needs it does nothing. Main
// thread only.

#include "game/equipgui/EquipPanelHost.h"
#include "game/shell/screens/ShellScreens.h"
#include "libvorrel/gui/objects/CGUICmdBinding.h"

#include "olk/CWString.h"

#include <utility>
#include <vector>

struct LoadItemsCounts;
class CEquipPanel;
class CEquipmentManager;
class CGUIListBox;
class CGUITabSheet;
class CStoreItem;
class CBarracks;
class CStratGame;
class CSoldierPanel;
class Loader;

class CEquipWnd : public CTeamScreen, public IEquipPanelHost
{
public:
    // Count kinds: the items in the store, the items shipped, both.
    static constexpr int COUNT_STORE = 1;
    static constexpr int COUNT_SHIPPED = 2;
    static constexpr int COUNT_BOTH = 3;
    static constexpr int KEY_BACKSPACE = 8;
    static constexpr int KEY_TAB = 9;
    static constexpr int KEY_ESCAPE = 27;
    static constexpr int KEY_LEFT = 37;
    static constexpr int KEY_UP = 38;
    static constexpr int KEY_RIGHT = 39;
    static constexpr int KEY_DOWN = 40;

    static constexpr const char* DEFINITION = "Strategic/Configs/Interface/TeamManagementWnd_opt.txt";
    static constexpr int SQUAD_PLACES = 7;

    explicit CEquipWnd(GUIScreen* desktop);
    ~CEquipWnd() override;
    // The shell's maker of the team management window.
    static CGUIWnd* Make(GUIScreen* desktop);

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    int ReadCustomChild(Loader& loader) override;
    // The definition, then BindControls.
    int ReadDefinition(Loader& loader) override;
    void OnUpdate() override;
    int OnKeyDown(int key, int repeat, int flags) override;
    // A drop that is the second click of a double click on an item is taken as that double click.
    int HandleInput(int type, int x, int y, int flags) override;

    // Finds the panels and the sort tabs (checked, silently) and marks the grid squares; the
    // constructor's last steps once the definition has been read.
    void BindControls();
    virtual void BuildBindings();

    void SetEquipment(CEquipmentManager* state);
    // The game whose barracks, store and equipment state the window shows; its panels are linked
    // to the equipment state. Null detaches.
    void Attach(CStratGame* game);
    void SetStratGame(CStratGameSeam* game) override;
    // The panels work on the window's equipment state and report to the window.
    void LinkPanels();
    CStratGame* GetStratGame() override { return stratGame; }
    // The screen on entry: the token squad re-applied, the lists, faces and panels rebuilt, the
    // active soldier (or the first) selected and the store listed.
    void Refresh() override;
    // Leaving: the faces let go of their soldiers' heads.
    void Leave() override { ReleaseViews(); }
    void ReleaseViews();
    // A mission starts: a running drone composition ends and the inventory panel's scene goes;
    // after the loading it comes back.
    void SuspendScene() override { PrepareForMission(); }
    void ResumeScene() override { ApplyPanelsAfterLoad(); }
    void PrepareForMission();
    void ApplyPanelsAfterLoad();

    // ---- soldiers ----
    // One entry per soldier the count kind lists, each with his face; the active one selected.
    void FillAvailableList();
    // The squad places in use show their soldiers' faces; the others are hidden.
    void FillSquadSlots();
    // The soldier of the id (-1: none) becomes the active one and every soldier view follows.
    void SelectUnit(int id, bool force, bool highlight);
    void SelectFirstUnit(bool force, bool highlight) override;
    // A soldier may join the squad: fit (or the Myrmecol phase runs) and in no training; the
    // refusal is told in a dialog.
    bool CanEquipUnit(CStratUnit* soldier);
    void RefreshUnitViews() override;

    // ---- items ----
    CGUIControl* FindItemControl(int slotKind, int itemId) override;
    // The item becomes the primary selection, or pairs with the selected firearm or ammunition (a
    // firearm whose ammunition the store holds pairs with that); the sheet shows the pair.
    void SelectItem(CItem* item, int slotKind, int itemId, bool updateDetails) override;
    // Both selections' controls are highlighted.
    void ShowSelection();
    void ClearSelections(bool primary, bool secondary) override;
    void ShowItemDetails(CItem* item) override;
    void ClearItemDetails() override;
    void AfterItemMove(CGUIControl* control, const SEquipTransaction& transaction) override;
    void SetDragging(bool on, bool flag) override { dragging = on, (void)flag; }
    void ToggleSlotFilter(CGUIWnd* slotControl, bool toggle) override;
    void OnDropOnWindow(CGUIControl* dragged) override;
    // The item control's item goes to the active soldier (from the store) or back to the store
    // (from his slots); without immediate at the next frame.
    bool QuickEquip(CGUIWnd* control, bool immediate);
    bool QuickEquip(int sourceKind, int itemId);
    // The slot kind an item control stands for by where it lies (Store, AmmoStore or a slot).
    static int GetControlSlotKind(const CGUIWnd* control);
    CXichtPanel* FindFaceControl(const CStratUnit* unit) override;
    // The soldier's face lets go of him and hides; the faces are rebuilt at the next frame.
    void RemoveFaceOfUnit(const CStratUnit* unit) override;
    void ScrollAvailableListToTop() override;
    CUnitAttrsPanel* GetAttrsPanel() override { return quickInfoPanel; }
    CUnitTrainingPanel* GetTrainingPanel() override { return trainSheet; }
    CUnitCareerPanel* GetCareerPanel() override { return careerSheet; }
    CInventoryPanel* GetInventoryPanel() override { return inventoryPanel; }
    CEquipmentManager* GetEquipment() const { return equipment; }
    void SetMode(int mode) override;
    int GetMode() const { return mode; }
    int GetCountKind() const { return countKind; }
    void SetSpecialMission(bool on) override { captureOrRescueMission = on; }
    // The number of soldiers in the active squad and of its places (7); the Start button follows
    // them.
    void SetSquadCounts(int members, int places) { squadMembers = members, squadPlaces = places; }

    // ---- compositions ----
    // The composition frame is open, and it holds a drone's body.
    bool IsComposing() const;
    bool IsDroneComposing() const;
    // "ButtonCompose": the secondary (else primary) item, a receptacle with places, enters the
    // frame; the name box offers its name, or "%S %02d" of its equipment and the store's count of
    // it. Not while loading the spaceship.
    void StartItemComposition();
    // "ButtonSetName": the frame assembles the item, named from the box when it carries add-ons,
    // and the item is selected where it came from.
    void FinishItemComposition();
    // "ButtonDecompose": the item in the frame (else the selected one) is taken apart, its add-ons
    // going to the store.
    void DecomposeItem();
    // "ButtonCancelCompose" and Escape: the item goes back as it was, new add-ons to the store.
    void CancelItemComposition(bool refresh);
    // The active drone's body enters the frame, owned by the drone.
    void StartDroneComposition();
    // The frame closes on the drone's body, which the drone takes on.
    void FinishDroneComposition(bool refresh) override;
    // The store lists what fits the filter slot (else the shown slots) of the soldier, or of the
    // frame during a composition.
    void ApplySlotFilter(bool rebuild);
    // "ButtonUnloadAmmo": the ammunition loaded into the secondary (else primary) item goes to the
    // store.
    void UnloadSelectedItem();
    void OnHide() override;

    // ---- token squads and the spaceship's loading ----
    // The token squad of the index (0..4) becomes current: a running drone composition ends, the
    // squad and its remembered equipment are applied, and the lists, faces and views are rebuilt.
    void SelectTokenSquad(int index);
    // "RadiobuttonSquad" shows the token squad of the index, without taking it as a choice.
    void ShowTokenSquad(int index);
    // The load and unload buttons of soldiers and items are hidden (outside the ship's loading).
    void HideLoadButtons();
    // Loading the ship: the active soldier's load or unload button, and the item load button.
    void UpdateManButtons();
    void UpdateItemButtons();
    // The active soldier goes on board, or leaves it: first in the list of other soldiers.
    void ToggleShipped();
    // The store item of a selection is split between the store and the ship by the load-items
    // dialog (flags 2 loads, 34 unloads); the counts change only when the dialog answers 2.
    void LoadSelectedItem(bool secondary);
    // Runs the load-items dialog on the counts; its answer. Tests replace the dialog.
    virtual int RunLoadItemsDialog(int flags, const char16_t* caption, LoadItemsCounts& counts);

    // ---- the store list ----
    void ApplyCategoryFilter(bool rebuild);
    void RefreshStore();
    void FillStoreList() override;
    CGUIControl* AddStoreEntry(CGUIListBox* list, CStoreItem* item, int index);
    CGUIControl* CreateItemControl(CGUIWnd* entry, CItem* item, bool useOwnTemplate) override;
    void UpdateItemLabels(CGUIWnd* entry, CStoreItem* item);
    static void SetPercentLabel(CGUIWnd* label, int value);
    // A load display: its "Progress" at a x 100 / c (capped at 100), its "LabelScore" at the uncapped
    // percentage; without capacity a full bar and 999.
    static void ShowLoad(CGUIWnd* display, int load, int capacity);
    void ShowCargoLoad();

    // ---- controls ----
    CGUIWnd* FindButton(const char* name) const;   // anywhere in the window; null when none
    bool IsButtonUsable(const char* name) const;
    static bool IsGridSquareName(const char* name);
    void MarkGridSquares(CGUIWnd* from);
    const std::vector<CGUIWnd*>& GetGridSquares() const { return gridSquares; }
    // The control is deleted at the start of the next frame.
    void DeferDelete(CGUIWnd* control);
    void DeleteDeferred();
    void RemoveStoreEntry(CGUIListBox* list, int position);   // deleted at the next frame

    // The command the shell answers with the next screen, posted with the window as sender (the
    // window hides first). Tests replace the posting.
    virtual void PostLeave(int code);

protected:
    void OnGlossary(CGUIHierarchyObject* sender);
    void OnReturn(CGUIHierarchyObject* sender);
    void OnReturnToBriefing(CGUIHierarchyObject* sender);
    void OnStart(CGUIHierarchyObject* sender);
    void OnToManufacture(CGUIHierarchyObject* sender);
    void OnNameChanged(CGUIHierarchyObject* sender);
    void OnSortChanged(CGUIHierarchyObject* sender);
    void OnDragStart(CGUIHierarchyObject* sender);
    void OnDrop(CGUIHierarchyObject* target);
    void OnLeftDown(CGUIHierarchyObject* sender);
    void OnDoubleClick(CGUIHierarchyObject* sender);
    void OnRightDown(CGUIHierarchyObject* sender);
    void OnEmptySlot(CGUIHierarchyObject* sender);
    void OnTokenSquadChanged(CGUIHierarchyObject* sender);
    void OnLoadMan(CGUIHierarchyObject* sender);
    void OnLoadItem(CGUIHierarchyObject* sender);
    // The dragged face or item let go over the target (event 25). A face on a squad place (or its
    // child) goes into that place, unless checkUnit is on and the soldier is refused: then the drop
    // is redone on the face's origin without the check. A face on "ListboxAvailable" or one of its
    // entries leaves the squad. The faces follow at the next frame.
    void DropOn(CGUIWnd* target, bool checkUnit);
    // The soldier into squad place i: its occupant swaps with him (into his former place or the
    // list); when the barracks refuses, the occupant stays.
    void DropUnitOnSquadSlot(CStratUnit* soldier, int place);
    // The carried item, a drone's body with its chassis, dropped on a squad place or the
    // soldiers' list: the barracks makes a drone of it there. False (nothing made, the body still
    // carried) for any other item or target, a body without chassis (the chassis-required
    // message) or a chassis of no known kind.
    bool DropItemAsDrone(CGUIWnd* control, CGUIWnd* target);
    // The soldier out of the squad into the list of other soldiers, at the place of the entry he
    // was dropped on, else last. Only clears skipNextUnitDrop when that is set.
    void DropUnitOnAvailable(CStratUnit* soldier, CGUIWnd* target);
    // An entry of "ListboxAvailable" with the soldier's face (the shipped mark in count kind 3).
    CGUIControl* AddAvailableEntry(CGUIListBox* list, CStratUnit* soldier);
    CBarracks* Barracks() const;
    CGUIListBox* AvailableList() const;
    CSoldierPanel* SquadPlace(int place) const;
    void UpdateSquadCounts();
    void RevertAttributes();
    void ShowButton(const char* name, bool show);
    // The next (or previous) shown entry of the list becomes its selection, scrolled into view; null
    // at either end.
    static CGUIControl* StepList(CGUIListBox* list, bool forward);
    // The tab sheet's next page (backwards: previous), wrapping.
    static void SelectNextPage(CGUITabSheet* sheet, bool backwards);
    CGUIListBox* StoreList() const;
    void OnCompose(CGUIHierarchyObject*) { StartItemComposition(); }
    void OnDecompose(CGUIHierarchyObject*) { DecomposeItem(); }
    void OnSetName(CGUIHierarchyObject*) { FinishItemComposition(); }
    void OnCancelCompose(CGUIHierarchyObject*) { CancelItemComposition(true); }
    void OnUnloadAmmo(CGUIHierarchyObject*) { UnloadSelectedItem(); }
    // The composition's name box ("EditboxSetName" in the frame's container); null when none.
    CGUIWnd* NameBox() const;
    // The named control of the composition frame's container; else the window's first of that name.
    CGUIWnd* FrameControl(const char* name) const;
    olk::CWString DefaultCompositionName(const CItem& item) const;
    // The item (from the slot kind, a store kind or none) enters the frame, a drone's body with its
    // drone as owner; the frame leaves the composition.
    void EnterComposition(CItem* item, int kind, CStratUnit* owner);
    void LeaveComposition();
    // The panels switch to the composition (or back) and the store follows.
    void ShowComposition();
    // The item a composition returned is selected where it lies: its slot or its store entry.
    void SelectComposedItem(CItem* item, int kind);
    // The frame has closed or stripped its item: the composition is left, the soldier's views and the
    // store show the change and the returned item is selected where it lies.
    void ShowCompositionResult(CItem* result, int kind);
    // The token squad remembers the active soldier's equipment after a change in that slot kind.
    void RefreshTokens(int kind);
    // The secondary (else primary) selection, when it is a receptacle with places.
    bool SelectedComposable(CItem*& item, int& kind) const;

    CGUICmdBindingTable bindings;              // owned entries
    int mode = 0;
    int countKind = COUNT_STORE;
    CEquipmentManager* equipment = nullptr;    // not owned
    CEquipPanel* equipSheet = nullptr;         // not owned: a child
    CGUIWnd* sortSheet = nullptr;              // not owned: a child
    bool skipNextUnitDrop = false;
    std::vector<CGUIWnd*> deferredDeletes;     // not owned until deleted
    std::vector<CGUIWnd*> gridSquares;         // not owned: children
    bool dragging = false;
    bool captureOrRescueMission = false;
    int squadMembers = 0;
    int squadPlaces = 7;
    CStratGame* stratGame = nullptr;              // not owned
    CInventoryPanel* inventoryPanel = nullptr;    // not owned: a child
    CUnitAttrsPanel* quickInfoPanel = nullptr;    // not owned: a child
    CUnitTrainingPanel* trainSheet = nullptr;     // not owned: a child
    CUnitCareerPanel* careerSheet = nullptr;      // not owned: a child
    CGUIWnd* filterSlotControl = nullptr;         // not owned: a child
    std::vector<std::pair<int, int>> queuedQuickEquips;   // (slot kind, id) of double-clicked items

    // A click on an item picks it up, and the press of a second click never reaches the item
    // carried (presses are held back while something is carried): its release drops it. That drop,
    // within the double-click time and where the first click was, is the double click: the item
    // goes back to the store, and one picked up from the store is quick-equipped from there.
    struct ClickPickUp
    {
        CGUIWnd* control = nullptr;   // the item control picked up; not owned
        int kind = 39;                // where it came from
        int id = -1;                  // its id there
        unsigned time = 0;            // the toolkit timers' clock at the pick-up
        int x = 0, y = 0;             // the mouse then
        bool seen = false;            // a frame has passed since: byClick is known
        bool byClick = false;         // picked up by a click (not a held drag)
    };
    static constexpr int DOUBLE_CLICK_SLACK = 4;   // pixels the mouse may move between the clicks
    ClickPickUp clickPickUp;

protected:
    // The drop of the carried item taken as the second click of a double click; false (nothing
    // done) for a drop that is none.
    bool TakeSecondClick();
    bool facesDirty = false;                      // the faces are rebuilt at the next frame
    bool showingTokenSquad = false;               // the token squad buttons follow the barracks
};
