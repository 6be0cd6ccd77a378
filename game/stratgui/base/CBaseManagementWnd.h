#pragma once

// The base management screen of the strategic layer: one window whose tab sheet "TabSheetMain"
// holds five pages, always addressed by index: 0 "SheetBases" (every building of every player base,
// resources, track upkeep, statistics), 1 "SheetBaseManagement" (one base: its buildings, building
// and demolishing, the 3D base view), 2 "SheetManufacture", 3 "SheetResearch", 4 "SheetDiplomacy".
// The window never changes screens itself: it hides and posts application commands. It is made once
// by the game application from its definition and kept for the whole run; every opening passes
// through SetStratGame, SetKeyBindings, Show, Refresh and SelectSheet. The strategic clock does not
// run while it is shown (the globe window's timer drives it), so it refreshes only on opening, when a
// page is shown and after the player's actions. Controls are found by name when used. Main thread.

#include "game/shell/screens/ShellScreens.h"
#include "game/stratgui/geosphere/CDiplomacySheet.h"
#include "game/stratgui/base/CManufactureSheet.h"
#include "game/stratgui/base/CResearchSheet.h"
#include "libvorrel/gui/objects/CGUICmdBinding.h"
#include "olk/CAString.h"
#include "olk/CLocString.h"

#include <memory>
#include <utility>
#include <vector>

class CBase;
class CBuilding;
class CBaseViewPanel;
class CBuildingType;
class CGeosphere;
class CGUIListBox;
class CGUITabSheet;
class CKeyBindings;
class CStratGame;

// One occupied slot of an active player base, as the overview and the base page list it: an
// ordinary slot, or the base's terminal or port slot once it holds its building.
struct SBuildingInfo
{
    enum State { IN_CONSTRUCTION = 1, IDLE = 2, WORKING = 3, FAULT = 4 };

    olk::CLocString areaName;   // the base's name
    int area = -1;
    olk::CAString typeName;
    olk::CLocString displayName;
    int type = -1;
    // The slot's identity, stable while the program runs: base index and slot index (an ordinary
    // slot's index, or TERMINAL_SLOT or PORT_SLOT).
    int base = -1;
    int slot = -1;
    bool inConstruction = false;
    int state = 0;
    int progress = 0;            // percent
    float remainingTime = 0.0f;  // days
    int houseType = 0;           // 1 factory, 2 laboratory, 3 knowledge, 4 defence
    int sortMode = 0;            // 0 to 5
    bool ascending = true;

    // The slot key: base and slot in one number, which the lists carry as item data.
    int SlotKey() const { return base * SLOT_KEY_BASE + slot; }
    static constexpr int SLOT_KEY_BASE = 4096;
    // The slot numbers of a base's terminal and port, after every ordinary slot.
    static constexpr int TERMINAL_SLOT = SLOT_KEY_BASE - 2;
    static constexpr int PORT_SLOT = SLOT_KEY_BASE - 1;
    // By the record's sort mode; each later key decides only when the earlier ones are equal, the
    // slot key last. A strict order: no record precedes itself.
    bool Precedes(const SBuildingInfo& other) const;
};

// One active player base in the order of "ListboxBases".
struct SBaseListEntry
{
    int base = -1;
    olk::CLocString name;
};

// What is picked on the base page.
struct SSlotSelection
{
    bool buildingSelected = false;
    bool typeChoice = false;
    bool emptySlot = false;
    bool demolishShown = false;
    int slot = -1;                 // the picked slot of the current base, -1 none
    olk::CAString demolishTip;     // empty: demolition allowed
};

class CBaseManagementWnd : public CManagementScreen
{
public:
    enum Page { PAGE_BASES = 0, PAGE_BASE = 1, PAGE_MANUFACTURE = 2, PAGE_RESEARCH = 3, PAGE_DIPLOMACY = 4 };
    static constexpr int PAGE_COUNT = 5;
    // Commands the window posts.
    static constexpr int CMD_RETURN_FIRST = 25;     // + 4 x page: 25, 29, 33, 37, 41
    static constexpr int CMD_GLOSSARY_FIRST = 26;   // + 4 x page: 26, 30, 34, 38, 42
    static constexpr int CMD_TO_EQUIP = 51;
    static constexpr int CMD_ASK_MATERIAL = 129, CMD_SEND_MATERIAL = 131, CMD_ASK_PEOPLE = 133;
    // Events.
    static constexpr int EV_SELECTION = 3, EV_CLICKED = 5, EV_CHECK = 8, EV_DOUBLE_CLICK = 37;
    // Keys (virtual-key codes).
    static constexpr int KEY_BACKSPACE = 8, KEY_TAB = 9, KEY_ENTER = 13, KEY_ESCAPE = 27, KEY_SPACE = 32,
                         KEY_PAGE_UP = 33, KEY_PAGE_DOWN = 34, KEY_LEFT = 37, KEY_UP = 38, KEY_RIGHT = 39,
                         KEY_DOWN = 40, KEY_DELETE = 46, KEY_A = 65, KEY_ADD = 107, KEY_SUBTRACT = 109,
                         KEY_F1 = 112;
    static constexpr int FLAG_SHIFT = 4, FLAG_CTRL = 2;
    static constexpr int BUTTON_LEFT = 1, BUTTON_RIGHT = 2, BUTTON_MIDDLE = 4;
    // The key-binding command that turns the base view's camera while held.
    static constexpr int CMD_BASE_CAMERA_ROTATE = 29;
    // The tutorial topic the first opening raises.
    static constexpr int TUTORIAL_TOPIC = 10;
    static constexpr const char* FILE = "Strategic/Configs/Interface/ManagementWnd_opt.txt";
    static constexpr const char* EMPTY_BUILDING_VIEW =
        "Share/Models/Interface/Opt/strategicicons/icons_buildings/ControlViewBuilding_Empty.txt";
    // A page of "TabsheetHouseTypes" that is not one of the four.
    static constexpr const char* UNKNOWN_SHEET = "unknown sheet index\n";

    explicit CBaseManagementWnd(GUIScreen* desktop);
    ~CBaseManagementWnd() override;
    // The maker the game application registers for the management window.
    static CGUIWnd* Make(GUIScreen* desktop);

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    int ReadDefinition(Loader& loader) override;
    int ReadCustomChild(Loader& loader) override;

    // The game application's operations.
    void SetStratGame(CStratGameSeam* game) override;
    void SetGame(CStratGame* game);
    void SetKeyBindings(CKeyBindings* bindings) override { m_keyBindings = bindings; }
    void SelectSheet(int sheet) override;
    void Refresh() override;
    void RefreshAfterMaterialDialog() override { OnMaterialDialogClosed(); }
    void RefreshAfterPeopleDialog() override { UpdateDiplomacyItems(); }
    void OnMaterialDialogClosed();
    void UpdateDiplomacyItems();

    bool Show() override;
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    int OnKeyDown(int key, int repeat, int flags) override;
    void OnUpdate() override;
    void OnLeftDownHook(int x, int y) override;
    void OnLeftUpHook(int x, int y) override;
    void OnRightDownHook(int x, int y) override;
    void OnRightUpHook(int x, int y) override;
    void OnMiddleDownHook(int x, int y) override;
    void OnMiddleUpHook(int x, int y) override;
    // A press (down) or release of a mouse button (1 left, 2 right, 4 middle) with the modifiers:
    // the base-camera binding turns the base view while held over it.
    void OnMouseButton(int button, int modifiers, bool down);

    // Window handlers.
    void OnReturn(CGUIHierarchyObject* sender = nullptr);
    void OnGlossary(CGUIHierarchyObject* sender = nullptr);
    void OnToEquip(CGUIHierarchyObject* sender = nullptr);
    void OnAskMaterial(CGUIHierarchyObject* sender = nullptr);
    void OnSendMaterial(CGUIHierarchyObject* sender = nullptr);
    void OnAskPeople(CGUIHierarchyObject* sender = nullptr);
    void OnMainSheetChanged(CGUIHierarchyObject* sender = nullptr);
    void OnItemDoubleClick(CGUIHierarchyObject* item);

    // The bases overview.
    void CollectBuildingInfos();
    void SetSortMode();
    void SortBuildingInfos();
    void FillBasesOverview();
    void OnSortBases(CGUIHierarchyObject* sender = nullptr);
    void OnToBase(CGUIHierarchyObject* sender = nullptr);
    // Radio index of "RadiobuttonSortBases" to sort mode; -1 outside 0 to 5.
    static int SortModeOfRadio(int index);
    // x = trunc((8n)^1.1); Human x, Cyber trunc(0.75x), Psionic trunc(0.66x); 0 for n <= 0.
    static void TrackUpkeep(int tracks, int out[3]);

    // The base page.
    void OnBaseSelected(CGUIHierarchyObject* sender = nullptr);
    void OnHouseTypeChanged(CGUIHierarchyObject* sender = nullptr);
    void OnBuildingTypeSelected(CGUIHierarchyObject* item);
    void OnBuildingSelected(CGUIHierarchyObject* item);
    void OnBaseViewPick(CGUIHierarchyObject* sender = nullptr);
    void OnBuild(CGUIHierarchyObject* sender = nullptr);
    void OnDemolish(CGUIHierarchyObject* sender = nullptr);
    void SelectBaseOnGlobe(bool quiet);
    void SelectBaseInList(int base);
    void ShowBaseName();
    void ShowBaseGlobeView(int base);
    void FillBuildingList();
    void SelectBuildingRow(int slot);
    void ShowSources(int base);
    void ShowBaseValues(int base);
    void FillHouseTypeList(int houseType);
    int GetHouseType();
    CGUIListBox* GetHouseTypeList(int houseType);
    olk::CAString GetSelectedTypeName();
    void ClearHouseTypeSelection();
    void ShowBuildingTypePreview(CGUIHierarchyObject* item);
    void ShowSelectedTypePreview();
    void ShowBuildingTypeDetails(int type);
    static void ShowBuildingTypeParameters(const CBuildingType* type, CGUIWnd* panel);
    void ClearBuildingView();
    void SetSlotState(int state, int slot);
    // Picks the slot of the current base as a click on it in the base view would: the state 0 to 4.
    int SelectSlot(int slot);
    // The globe's refusal message (building without the means), shown while the globe is hidden.
    void ShowGlobeMessage();
    void ReadSlotSelection();
    void SelectFirstEmptySlot();
    void UpdateBuildControls(bool withSound);
    void ClearSlotMark();
    void PlaySelectedBuildingSound();
    void PlayInterfaceSound(int handle);

    // Window operations the pages share.
    CGUIWnd* FindSheetControl(const char* page) const;
    bool IsControlUsable(const char* name) const;
    CGUIWnd* Control(const char* name) const;
    CGUITabSheet* MainSheet() const;

    // State.
    int GetSheetIndex() const { return m_sheetIndex; }
    CStratGame* GetGame() const { return m_game; }
    CGeosphere* GetGlobe() const;
    CBaseViewPanel* GetBaseViewPanel() const { return m_baseViewPanel; }
    const std::vector<SBuildingInfo>& GetBuildingInfos() const { return m_buildingInfos; }
    const std::vector<SBaseListEntry>& GetBaseRows() const { return m_baseRows; }
    const SSlotSelection& GetSlotSelection() const { return m_selection; }
    int GetSortMode() const { return m_sortMode; }
    CResearchSheet& GetResearchSheet() { return *m_research; }
    CManufactureSheet& GetManufactureSheet() { return *m_manufacture; }
    CDiplomacySheet& GetDiplomacySheet() { return *m_diplomacy; }
    // Statistics the overview shows.
    struct Statistics
    {
        int bases = 0, connected = 0, territories = 0, buildings = 0, construction = 0;
        int idlePercent = 0, disruptionPercent = 0;
    };
    Statistics CountStatistics() const;
    int CountBuiltTracks() const;

private:
    void RegisterBindings();
    void FreeBindings();
    void Post(int code);
    // The player's bases in globe order: active and in an area the player owns.
    bool IsPlayerBase(const CBase* base) const;
    // The building of a slot number of the base: an ordinary slot, else its terminal or its port.
    static CBuilding* BuildingInSlot(CBase& base, int slot);
    // The slots of the base with their numbers, in its slot order: its terminal, the ordinary
    // slots, its port.
    static std::vector<std::pair<int, const CBuilding*>> SlotBuildings(const CBase& base);
    void AppendBuildingInfos(int baseIndex, std::vector<SBuildingInfo>& out) const;
    void RebuildBaseRows();
    void FillOverviewRow(CGUIWnd* item, const SBuildingInfo& info);
    void FillTrackUpkeep();
    void FillStatistics();
    void FillResources();
    const CBuildingType* TypeOf(int index) const;
    CBase* CurrentBase() const;
    bool CurrentBaseConnected() const;
    void SetBuildButtonShown(bool shown);
    void SetBuildButtonEnabled(bool enabled);
    void SetDemolishButtonShown(bool shown);
    void SetDemolishButtonState(bool enabled, const char* tip);
    // Moves the selection of a list one row; false when the list is not the active one.
    bool StepList(const char* list, bool next);
    olk::CLocString Translated(const char* key) const;

    CGUICmdBindingTable m_bindings;   // owned entries
    CStratGame* m_game = nullptr;     // not owned
    CKeyBindings* m_keyBindings = nullptr;
    CBaseViewPanel* m_baseViewPanel = nullptr;   // a child
    std::unique_ptr<CResearchSheet> m_research;
    std::unique_ptr<CManufactureSheet> m_manufacture;
    std::unique_ptr<CDiplomacySheet> m_diplomacy;
    std::vector<int> m_watchedCommands;
    std::vector<SBuildingInfo> m_buildingInfos;
    std::vector<SBaseListEntry> m_baseRows;
    SSlotSelection m_selection;
    int m_sheetIndex = 0;
    int m_sortMode = 0;
    bool m_ascending = true;
    bool m_researchDirty = false, m_manufactureDirty = false, m_diplomacyDirty = false;
    bool m_refreshing = false;
    bool m_pendingManufactureAdd = false, m_pendingManufactureRemove = false;
    bool m_pendingResearchRemove = false, m_pendingResearchAdd = false;
    int m_soundHandle = 0;
};
