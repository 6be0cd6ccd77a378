#pragma once

// The encyclopaedia: one window whose tab sheet "TabSheetCategories" has eight pages (technologies,
// weapons, devices, armours, buildings, units, trainings and the event log). Every page lists its
// entries under collapsible group headers in "ListboxItems" and shows the entry last pressed in its
// detail area. The window is opened from nine places of the strategic layer (the caller index) and
// its return posts the back command of the place it came from; it never switches screens itself.
//
// Lists are refilled through one protocol: items are reused while the sequence of item names stays
// the same, so headers keep their expanded or collapsed state across refills, and the entry that was
// selected is selected and shown again. Each showing refills the active page, and every other page
// once, the first time it becomes active during that showing. Made once by the application from its
// definition and kept for the whole run. Main thread only.

#include "game/shell/screens/ShellScreens.h"
#include "libvorrel/gui/objects/CGUICmdBinding.h"
#include "olk/CLocString.h"

#include <vector>

class CGUIListBox;
class CGUITabSheet;
class CStratGame;

// An index with its shown name, as the pages collect and sort them.
struct SNamedIndex
{
    int index = -1;
    olk::CLocString name;
};

// Sorts ascending by the shown text, UTF-16 code unit by code unit (a prefix sorts first).
void SortNamedIndices(std::vector<SNamedIndex>::iterator first, std::vector<SNamedIndex>::iterator last);

class CZunopediaWnd : public CZunopediaScreen
{
public:
    static constexpr const char* DEFINITION = "Strategic/Configs/Interface/ZunopediaWnd_opt.txt";
    static constexpr const char* HEADER = "ControlItemPrimary";
    static constexpr const char* ENTRY = "ControlItemSecondary";
    static constexpr int CALLER_COUNT = 9;
    // Toolkit events the window binds.
    enum Event { EV_CHANGED = 3, EV_CLICKED = 5, EV_PRESSED = 35, EV_DOUBLE_CLICK = 37 };
    enum Key { KEY_TAB = 9, KEY_ESCAPE = 27, KEY_UP = 38, KEY_DOWN = 40 };

    explicit CZunopediaWnd(GUIScreen* desktop);
    ~CZunopediaWnd() override;
    static CGUIWnd* Make(GUIScreen* desktop);

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    int ReadDefinition(Loader& loader) override;
    // EQUIP_PANEL and DUMMY_ITEM_PANEL, added to the control whose definition holds the block.
    int ReadCustomChild(Loader& loader) override;
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;

    // The application's transitions: the caller index (0..8) and the game, then Show.
    void SetEntryKind(int kind) override { SetCaller(kind); }
    void SetStratGame(CStratGameSeam* game) override;
    void SetGame(CStratGame* game) { m_game = game; }
    CStratGame* GetGame() const { return m_game; }
    void SetCaller(int index) { m_caller = index; }
    int GetCaller() const { return m_caller; }
    // Refills the active page (forced), shows the window, the default strategic cursor.
    bool Show() override;
    // Tab and Shift+Tab change the page, Escape returns, Up and Down step the selection. 0 when
    // the key was handled, 1 otherwise.
    int OnKeyDown(int key, int repeat, int flags) override;

    void OnReturn(CGUIHierarchyObject* sender = nullptr);
    void OnPageChanged(CGUIHierarchyObject* sender) { (void)sender, RefreshActivePage(false); }
    void RefreshActivePage(bool forced);
    int GetFillGeneration() const { return m_generation; }

    // Page access.
    CGUITabSheet* GetTabSheet() const;
    CGUIWnd* GetPage(const char* name) const;
    CGUIWnd* GetActivePage() const;
    CGUIListBox* GetItemList(const char* page) const;
    CGUIListBox* GetDescriptionList(CGUIWnd* page) const;
    static CGUIWnd* FindControl(CGUIWnd* parent, const char* name);

    // The list machinery every page fills its lists with.
    void BeginListFill(CGUIListBox* list);
    CGUIWnd* AddListItem(CGUIListBox* list, const char* templateName, const char* itemName,
                         const olk::CLocString& text, int data, bool relayout);
    CGUIWnd* AddBlankListItem(CGUIListBox* list, const char* templateName, const char* itemName, int data,
                              bool relayout);
    CGUIWnd* AppendListItem(CGUIListBox* list, const char* templateName, const char* itemName,
                            const olk::CLocString& text, int data);
    CGUIWnd* AddGroupHeader(CGUIListBox* list, const olk::CLocString& text);
    CGUIWnd* AddEntry(CGUIListBox* list, const char* itemName, const olk::CLocString& text, int data);
    void EndListFill(CGUIListBox* list);
    void EndListFillAndRestore(CGUIListBox* list, bool restore);
    void SelectListItem(CGUIListBox* list, int index);
    void StepSelection(CGUIListBox* list, bool backward, const char* name, bool equal);
    static int FindEntryByData(CGUIListBox* list, int data);
    static void HighlightEntry(CGUIWnd* entry);
    static void ApplyGroupStates(CGUIListBox* list);

    // The translation of a key in the window's texts (the key itself when it has none).
    static olk::CLocString Translated(const char* key);

    // Group headers.
    void OnExpand(CGUIHierarchyObject* sender);
    void OnCollapse(CGUIHierarchyObject* sender);
    void OnHeaderDoubleClick(CGUIHierarchyObject* sender);
    void OnHeaderPressed(CGUIHierarchyObject* sender) { (void)sender; }
    void OnTechnologyLink(CGUIHierarchyObject* sender);
    void OnTrainingIcon(CGUIHierarchyObject* sender);

    // Technologies and buildings.
    void FillTechnologies();
    void FillBuildings();
    void ShowTechnology(int index);
    void ShowBuildingType(int index);
    void SetTechnologyLink(CGUIWnd* link, const olk::CLocString& text, int technology);
    void OnTechnologyPressed(CGUIHierarchyObject* sender);
    void OnBuildingPressed(CGUIHierarchyObject* sender);

    // Weapons, devices, armours and units.
    void FillWeapons() { FillItemPage("Weapons"); }
    void FillDevices() { FillItemPage("Devices"); }
    void FillArmours() { FillItemPage("Armours"); }
    void FillUnits();
    void ShowItem(const char* page, int storeIndex);
    void ShowSubRace(int index);
    void OnWeaponPressed(CGUIHierarchyObject* sender);
    void OnDevicePressed(CGUIHierarchyObject* sender);
    void OnArmourPressed(CGUIHierarchyObject* sender);
    void OnSubRacePressed(CGUIHierarchyObject* sender);

    // Trainings and the event log.
    void FillTrainings();
    void FillEventLog();
    void ShowTraining(int id);
    void ShowAbility(int position);
    void ShowEvent(int position);
    void AddAbilityEntry(CGUIListBox* list, int abilityId);
    void OnTrainingPressed(CGUIHierarchyObject* sender);
    void OnAbilityPressed(CGUIHierarchyObject* sender);
    void OnEventPressed(CGUIHierarchyObject* sender);

private:
    void RegisterBindings();
    void FillItemPage(const char* page);
    void ItemPressed(const char* page, CGUIHierarchyObject* sender);
    void AddTechnologyGroup(CGUIListBox* list, const std::vector<SNamedIndex>& pairs, const char* key);
    void AddBuildingGroup(CGUIListBox* list, const std::vector<SNamedIndex>& pairs, const char* key);
    void AddItemGroup(CGUIListBox* list, const std::vector<SNamedIndex>& pairs, const char* entryName,
                      const char* key);
    void AddSubRaceGroup(CGUIListBox* list, const std::vector<int>& subRaces);
    void AddTrainingGroup(CGUIListBox* list, const char* key);
    void AddAbilityGroup(CGUIListBox* list, const char* key);
    void AddEventGroup(CGUIListBox* list, const char* key);
    void SetPageCaption(const char* page, const olk::CLocString& text);
    void SetHeaderExpanded(CGUIWnd* header, bool expanded);

    CGUICmdBindingTable m_bindings;   // owned entries
    CStratGame* m_game = nullptr;     // not owned
    int m_caller = 0;
    int m_generation = 0;
    // The list fill running: the list, the position, and what was selected when it began.
    CGUIListBox* m_fillList = nullptr;
    int m_fillPosition = 0;
    int m_rememberedData = -1;
    olk::CAString m_rememberedName;
};
