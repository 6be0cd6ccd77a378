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

#include <vector>

class CEquipPanel;
class CEquipmentManager;
class CGUIListBox;
class CStoreItem;
class Loader;

class CEquipWnd : public CTeamScreen, public IEquipPanelHost
{
public:
    // Count kinds: the items in the store, the items shipped, both.
    static constexpr int COUNT_STORE = 1;
    static constexpr int COUNT_SHIPPED = 2;
    static constexpr int COUNT_BOTH = 3;
    static constexpr int KEY_BACKSPACE = 8;
    static constexpr int KEY_ESCAPE = 27;

    explicit CEquipWnd(GUIScreen* desktop);
    ~CEquipWnd() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    int ReadCustomChild(Loader& loader) override;
    void OnUpdate() override;
    int OnKeyDown(int key, int repeat, int flags) override;

    // Finds the panels and the sort tabs (checked, silently) and marks the grid squares; the
    // constructor's last steps once the definition has been read.
    void BindControls();
    virtual void BuildBindings();

    void SetEquipment(CEquipmentManager* state);
    CEquipmentManager* GetEquipment() const { return equipment; }
    void SetMode(int mode) override;
    int GetMode() const { return mode; }
    int GetCountKind() const { return countKind; }
    void SetSpecialMission(bool on) override { captureOrRescueMission = on; }
    // The number of soldiers in the active squad and of its places (7); the Start button follows
    // them.
    void SetSquadCounts(int members, int places) { squadMembers = members, squadPlaces = places; }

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
    void RevertAttributes();
    void ShowButton(const char* name, bool show);
    CGUIListBox* StoreList() const;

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
};
