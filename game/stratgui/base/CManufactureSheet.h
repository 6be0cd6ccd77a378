#pragma once

// The manufacture page "SheetManufacture" of the base management window: every product of the
// configuration's Equipment table, filtered and sorted, a product's description and the ammunition
// that fits a weapon, and the manufacture queue of a factory type with a quantity per entry. Each
// unit queued (Add, Plus) is paid from the globe's resource pool at once and each unit taken away
// (Minus, Remove, Clear) is given back at the product's present cost; the page keeps no record of
// payments. The twin of the research page: a plain object the window owns and forwards its
// controls' events to. Main thread only.

#include "game/configdb/items/ItemTables.h"
#include "game/stratgui/base/ProductionSheetTools.h"

#include <cstdint>
#include <vector>

class CBaseManagementWnd;
class CBuildingType;
class CBuildingTypes;
class CGeosphere;
class CGUIListBox;
class CGUIWnd;
class CStratGame;
class Equipment;

class CManufactureSheet
{
public:
    // The five filters, each on to list the products in that state.
    struct SManufactureFilters
    {
        uint8_t produced = 1, queued = 1, inProgress = 1, stored = 1, ready = 1;
    };

    CManufactureSheet();
    void SetOwner(CBaseManagementWnd* owner, CStratGame* game);
    CStratGame* GetGame() const { return m_game; }

    // The window's entry for a full rebuild.
    void Refresh();

    // Handlers of the page's controls.
    void OnFactorySelected();
    void OnProductSelected();
    void OnQueueRowSelected();
    void OnAmmoSelected();
    void OnAdd();
    void OnRemove();
    void OnUp();
    void OnDown();
    void OnClear();
    void OnPlus();
    void OnMinus();
    void OnAllProducts();
    void OnAllFactories();
    void OnNoFactories();
    void OnFilterChanged();
    void OnSortFactories(int key);
    void OnSortProducts(int key);

    // State the page keeps between refreshes.
    const std::vector<SSheetListRow>& GetFactoryRows() const { return m_factories.rows; }
    // The products listed, in display order, and the ammunition candidates of the last filtering.
    std::vector<const Equipment*> GetShownProducts() const;
    std::vector<const Equipment*> GetAmmunitionCandidates() const;
    const Equipment* GetSelectedProduct() const { return m_selected; }
    int GetRememberedFactoryType() const { return m_rememberedFactory; }
    const SManufactureFilters& GetFilters() const { return m_filters; }

    bool CanQueueSelected();
    bool IsSelectedQueued();
    // The product's manufacture may be started: its research template is known.
    bool IsAvailable(const Equipment& product) const;

private:
    CGeosphere* Globe() const;
    CBuildingTypes* Types() const;
    CGUIListBox* List(const char* name) const;
    CBuildingType* SelectedFactoryType();
    const CBuildingType* FactoryOf(const Equipment& product) const;
    Equipment* ProductOfEntry(int position) const;

    void FillFactoryList(bool notify);
    void SelectRememberedFactory();
    void RebuildProductModel();
    void SortProducts();
    void ApplyFilters();
    void FillProductList(bool noReselect, bool skipQueueRebuild);
    void AddProductRow(CGUIListBox* list, const Equipment& product, int data);
    void SetProductStatusIcon(CGUIWnd* icon, const Equipment& product) const;
    void RefreshProductStatus(const Equipment& product);
    void FillAmmoList();
    void ShowProductInfo(int64_t quantity);
    void ShowQueueRowInfo();
    void ShowAmmoInfo();
    void ShowInfo(const Equipment* product);
    void SelectFactoryOfType(int type, bool notify, bool markOnly);
    void MarkFactoryRows(bool marked, bool clearSelection);
    void FillQueueList();
    // The selected queue row one place up or down; nothing at the ends.
    void MoveQueueRow(bool up);
    void ClearQueueList(bool refund);
    bool AddQueueRow(Equipment* product, bool noModelChange, bool select);
    void UpdateQueueRow(CGUIWnd* item, const CBuildingType& type, int index);
    void RemoveQueueRow(int index);
    // Too little of any resource for one unit: the game pauses and the player is told; false.
    bool CheckResources(const Equipment& product);
    // units x the product's costs leave the pool (negative units come back); no amount wraps.
    void Charge(const Equipment& product, int64_t units);
    void UpdateFactoryBusyAndEta();
    void UpdateCostPanels(int64_t quantity, const Equipment* product);
    void UpdateQueueButtons();
    void UpdatePlusMinusButtons();
    void DisableQueueButtons();
    void EnableAddIfQueueable();
    void WriteFilters();
    void ReadFilters();

    CBaseManagementWnd* m_window = nullptr;   // not owned
    CStratGame* m_game = nullptr;             // not owned
    sheettools::CTypeRows m_factories;
    int m_rememberedFactory = -1;
    int m_sortKey = 1;
    std::vector<CEquipmentEntry> m_entries;
    std::vector<int> m_ammunition;   // positions in m_entries of the ammunition that passed the filters
    std::vector<int> m_shown;        // positions in m_entries
    SManufactureFilters m_filters;
    int m_noFactoriesMode = 0;
    Equipment* m_selected = nullptr;   // a record of the configuration's Equipment table
};
