/*
 * Runs the manufacture page from one sorted list of product entries and two filtered lists of
 * positions in it, from which the list boxes are filled. A row's tag holds such a position, so
 * once the entries are collected or sorted again, the filters must run and the rows be rebuilt
 * before a tag is used. The queue itself belongs to the building type of the selected factory row,
 * and the queue list only mirrors it. Adding to the queue charges the resource pool and taking
 * away refunds it. Refilling the product list can reselect a product and so change the queue
 * selection and the buttons.
 */
#include "game/stratgui/base/CManufactureSheet.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/globe/bases/CBuildingType.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/globe/bases/CResourcePool.h"
#include "game/strat/economy/CResearch.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/core/StratServices.h"
#include "game/stratgui/base/CBaseManagementWnd.h"
#include "libvorrel/gui/controls/CGUIProgressBar.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "olk/CWString.h"

#include <algorithm>
#include <climits>

using sheettools::Find;
using sheettools::SelectedIndex;
using sheettools::SetEnabled;
using sheettools::SetText;

namespace {

constexpr const char* QUEUE_BUTTONS[] = {"ButtonProdQueueAdd",   "ButtonProdQueueRemove", "ButtonProdQueueUp",
                                         "ButtonProdQueueDown",  "ButtonProdQueueClear",  "ButtonProdQueuePlus",
                                         "ButtonProdQueueMinus"};

constexpr sheettools::SRowControls FACTORY_ROW = {"ListboxFacts", "ControSellFactIcon", "ControlFactQuant",
                                                  "ControlFactBussIcon", "ControlFactETA"};

CGUIProgressBar* ProgressOf(CGUIWnd* item)
{
    return item ? item->FindChildOfClass<CGUIProgressBar>("Progress", "CGUIProgressBar") : nullptr;
}

// The sum is formed in 64 bits and cut to the 32-bit range, so 2000000000 plus 500000000 gives
// 2147483647 instead of wrapping to a negative number. What lies past the limit is lost.
int32_t ClampedSum(int32_t amount, int64_t change)
{
    return int32_t(std::clamp<int64_t>(int64_t(amount) + change, INT32_MIN, INT32_MAX));
}

// The positions of the list's rows are the data of the selected row; -1 without a selection.
int SelectedData(CGUIListBox* list)
{
    const int row = SelectedIndex(list);
    return row >= 0 ? list->GetItem(row)->GetTag() : -1;
}

} // namespace

CManufactureSheet::CManufactureSheet() : m_factories(FACTORY_ROW) {}

void CManufactureSheet::SetOwner(CBaseManagementWnd* owner, CStratGame* game)
{
    m_window = owner;
    // The selection, the entries and the factory rows belong to the former game's state, so a
    // different game drops them all. The filters and the product sort key outlive the change.
    if (game != m_game) {
        m_selected = nullptr;
        m_entries.clear();
        m_ammunition.clear();
        m_shown.clear();
        m_factories.rows.clear();
        m_rememberedFactory = -1;
    }
    m_game = game;
}

// ---- Model access --------------------------------------------------------------------------------

CGeosphere* CManufactureSheet::Globe() const
{
    // Null without a game or when its geosphere is of another class, and Types is then null too.
    return m_game ? dynamic_cast<CGeosphere*>(m_game->GetGeosphere()) : nullptr;
}

CBuildingTypes* CManufactureSheet::Types() const
{
    CGeosphere* globe = Globe();
    return globe ? &globe->geoGameStruct.buildingDataList : nullptr;
}

CGUIListBox* CManufactureSheet::List(const char* name) const
{
    return sheettools::FindList(m_window, name);
}

CBuildingType* CManufactureSheet::SelectedFactoryType()
{
    const SSheetListRow* row = m_factories.Selected(List("ListboxFacts"));
    return row ? sheettools::TypeAt(Types(), row->id) : nullptr;
}

const CBuildingType* CManufactureSheet::FactoryOf(const Equipment& product) const
{
    return sheettools::TypeAt(static_cast<const CBuildingTypes*>(Types()), product.factoryIndex);
}

Equipment* CManufactureSheet::ProductOfEntry(int position) const
{
    // A position of -1, which SelectedData gives without a selection, or one past the end yields
    // null, so handlers can pass a row's data straight in and test only the product.
    return position >= 0 && size_t(position) < m_entries.size() ? m_entries[size_t(position)].equipment : nullptr;
}

bool CManufactureSheet::IsAvailable(const Equipment& product) const
{
    const CResearch* research = m_game ? m_game->GetResearch() : nullptr;
    // The index is tested before the template is read. A product whose index lies outside the
    // templates counts as unavailable, as does any product while there is no game or no research.
    return research && research->researchTemplates.IsValidIndex(product.mfgTechIndex) &&
           research->researchTemplates.GetAt(product.mfgTechIndex).isAvailable;
}

std::vector<const Equipment*> CManufactureSheet::GetShownProducts() const
{
    std::vector<const Equipment*> shown;
    for (int position : m_shown)
        shown.push_back(ProductOfEntry(position));
    return shown;
}

std::vector<const Equipment*> CManufactureSheet::GetAmmunitionCandidates() const
{
    std::vector<const Equipment*> candidates;
    for (int position : m_ammunition)
        candidates.push_back(ProductOfEntry(position));
    return candidates;
}

// ---- Lists ---------------------------------------------------------------------------------------

void CManufactureSheet::Refresh()
{
    // The selection is dropped before the rows are collected again, so that a row number of the
    // old list is not looked up among the new rows: RebuildProductModel already filters by the
    // selected row.
    if (CGUIListBox* factories = List("ListboxFacts")) {
        factories->SelectItem(-1, false);
        factories->Clear();
    }
    m_factories.Collect(Globe(), true);
    RebuildProductModel();
    FillFactoryList(false);
    WriteFilters();
    // Filtered once more because FillFactoryList may have selected the remembered row since the
    // last run, and the row and the mode both decide which products pass.
    m_noFactoriesMode = 0;
    ApplyFilters();
    SelectRememberedFactory();
    FillProductList(false, false);
    ShowProductInfo(1);
    DisableQueueButtons();
}

void CManufactureSheet::SelectRememberedFactory()
{
    CGUIListBox* factories = List("ListboxFacts");
    if (!factories || factories->GetItemCount() == 0)
        return;
    // The remembered type's row when it is still listed, else the first.
    factories->SelectItem(std::max(m_factories.RowOfType(m_rememberedFactory), 0), false);
    // The handler is run directly after the selection. It clears m_selected, so a refresh with at
    // least one factory listed ends with no product chosen.
    OnFactorySelected();
}

void CManufactureSheet::FillFactoryList(bool notify)
{
    CGUIListBox* factories = List("ListboxFacts");
    if (!factories)
        return;
    m_factories.Fill(factories, Types());
    if (m_rememberedFactory == -1) {
        DisableQueueButtons();
        return;
    }
    const int row = m_factories.RowOfType(m_rememberedFactory);
    if (row < 0)
        return;
    factories->SelectItem(row, false);
    if (notify)
        OnFactorySelected();
}

void CManufactureSheet::RebuildProductModel()
{
    m_entries.clear();
    if (g_GameConfigDB) {
        // A product kept from before the table was read again is no longer one of it.
        const std::vector<Equipment>& records = g_GameConfigDB->equipmentTable.Records();
        if (m_selected && (records.empty() || m_selected < &records.front() || m_selected > &records.back()))
            m_selected = nullptr;
        g_GameConfigDB->equipmentTable.CollectEntries(m_entries, m_sortKey);
    } else {
        m_selected = nullptr;
    }
    SortProducts();
    ApplyFilters();
    ClearQueueList(false);
}

void CManufactureSheet::SortProducts()
{
    const EquipmentOrder order(m_sortKey);
    // The sort is stable, so products that are equal under the new key keep the order they had
    // under the one before.
    std::stable_sort(m_entries.begin(), m_entries.end(), [&order](const CEquipmentEntry& a, const CEquipmentEntry& b) {
        return order.Before(*a.equipment, *b.equipment);
    });
}

void CManufactureSheet::ApplyFilters()
{
    m_shown.clear();
    m_ammunition.clear();
    const SSheetListRow* row = m_factories.Selected(List("ListboxFacts"));
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Equipment& product = *m_entries[i].equipment;
        const CBuildingType* type = FactoryOf(product);
        // Unknown to research, or made by no factory type of this game: never listed.
        if (!IsAvailable(product) || !type)
            continue;
        // The states can overlap, and each one that holds needs its filter on: a product with
        // onHold false and produced true is hidden as soon as either the inProgress or the
        // produced filter is off. Ready is what remains when none of the other four holds, such as
        // onHold true with queued, produced and wasStored all false.
        const bool waiting = product.queued && product.onHold;
        const bool inProgress = !product.onHold;
        const bool ready = !(waiting || product.produced || product.wasStored || inProgress);
        if ((!m_filters.queued && waiting) || (!m_filters.produced && product.produced) ||
            (!m_filters.stored && product.wasStored) || (!m_filters.inProgress && inProgress) ||
            (!m_filters.ready && ready))
            continue;
        // The mode matters only without a selected factory row. Mode 0 then keeps products whose
        // type has at least one active building, and any other mode keeps those whose type has
        // none. With a row selected, the comparison with its id below decides instead.
        if (!row && (m_noFactoriesMode == 0 ? type->activeBuildingsCount <= 0 : type->activeBuildingsCount > 0))
            continue;
        // Ammunition fits weapons of every factory: it is a candidate before the factory test.
        if (product.ammo)
            m_ammunition.push_back(int(i));
        if (row && product.factoryIndex != row->id)
            continue;
        m_shown.push_back(int(i));
    }
}

void CManufactureSheet::FillProductList(bool noReselect, bool skipQueueRebuild)
{
    if (CGUIListBox* list = List("ListboxProducts")) {
        list->BeginUpdate();
        // The row number is read before the list is cleared, and the row above it is brought into
        // view afterwards: with row 7 selected that is row 6. Row 0 or no selection asks for no
        // such scrolling.
        const int selected = SelectedIndex(list);
        const int above = selected - 1;
        list->SelectItem(-1, false);
        list->Clear();
        for (int position : m_shown)
            AddProductRow(list, *m_entries[size_t(position)].equipment, position);
        list->UpdateLayout();
        list->EndUpdate();
        list->UpdateScroll();
        if (selected >= 0 && above >= 0 && above < list->GetItemCount())
            list->EnsureVisible(list->GetItem(above));
    }
    if (!skipQueueRebuild)
        FillQueueList();
    if (noReselect || !m_selected)
        return;
    // The row is looked up by product and not by number, because filtering and sorting move it.
    // OnProductSelected then repeats the work of a click, which drops the queue selection and
    // disables the queue buttons, so OnAdd restores both afterwards. A chosen product that is no
    // longer listed is forgotten.
    CGUIListBox* list = List("ListboxProducts");
    for (int i = 0; list && i < list->GetItemCount(); ++i)
        if (ProductOfEntry(list->GetItem(i)->GetTag()) == m_selected) {
            list->SelectItem(i, false);
            OnProductSelected();
            return;
        }
    m_selected = nullptr;
}

void CManufactureSheet::AddProductRow(CGUIListBox* list, const Equipment& product, int data)
{
    CGUIControl* item = list->AddItem("Item", "Item", olk::CLocString(), false, false, -1);
    if (!item)
        return;
    // The position in m_entries, which SelectedData reads back when the row is chosen.
    item->SetTag(data);
    const CBuildingType* type = FactoryOf(product);
    if (CGUIWnd* icon = Find(item, "ControlLabIcon")) {
        icon->SetModel(type ? type->icon.c_str() : "");
        if (type)
            icon->SetTooltip(type->localisedName);
    }
    SetText(Find(item, "LabelName"), product.nameText);
    olk::CLocString eta;
    FormatDuration(product.GetRemainingDays(), eta, true);
    SetText(Find(item, "ControlETA"), eta);
    SetProgressWithDuration(product.GetPercent(), ProgressOf(item), 0.0f);
    SetProductStatusIcon(Find(item, "ControlQueuedIcon"), product);
}

void CManufactureSheet::SetProductStatusIcon(CGUIWnd* icon, const Equipment& product) const
{
    // The first state that holds wins: a product both queued and in construction gets
    // ProcessInProgress. An available product in none of these states passes a null name to
    // CopyIcon.
    const char* name = product.wasStored        ? "ProcessStored"
                       : product.IsComplete()   ? "ProcessFinished"
                       : product.inConstruction ? "ProcessInProgress"
                       : product.queued         ? "ProcessQueued"
                       : IsAvailable(product)   ? nullptr
                                                : "ProcessUnavailable";
    sheettools::CopyIcon(icon, name);
}

void CManufactureSheet::RefreshProductStatus(const Equipment& product)
{
    CGUIListBox* list = List("ListboxProducts");
    for (int i = 0; list && i < list->GetItemCount(); ++i) {
        CGUIControl* item = list->GetItem(i);
        // The row is recognised by the address of its record, so only its icon changes while the
        // rows and the selection stay as they are.
        if (ProductOfEntry(item->GetTag()) == &product)
            SetProductStatusIcon(Find(item, "ControlQueuedIcon"), product);
    }
}

void CManufactureSheet::FillAmmoList()
{
    CGUIListBox* list =
        sheettools::FindList(m_window ? m_window->FindSheetControl("SheetManufacture") : nullptr, "ListboxAmmo");
    if (!list)
        return;
    list->SelectItem(-1, false);
    list->Clear();
    // The list is already empty here, so a product that is no firearm does not keep the ammunition
    // of the weapon shown before.
    if (!m_selected || !m_selected->firearm)
        return;
    list->Show();
    for (int position : m_ammunition) {
        const Equipment& candidate = *m_entries[size_t(position)].equipment;
        if (candidate.ammo && candidate.ammo->caliber == m_selected->firearm->caliber)
            AddProductRow(list, candidate, position);
    }
    list->UpdateLayout();
    list->UpdateScroll();
}

void CManufactureSheet::ShowInfo(const Equipment* product)
{
    CGUIListBox* info = List("ListboxProdInfo");
    if (product)
        sheettools::ShowInfo(info, product->nameText, &product->shortDescriptionText, "text");
    else
        ShowIf(info, false);
}

void CManufactureSheet::ShowProductInfo(int64_t quantity)
{
    // Notify stays false because OnFactorySelected would clear m_selected, which the calls below
    // still need.
    if (m_selected)
        SelectFactoryOfType(m_selected->factoryIndex, false, false);
    ShowInfo(m_selected);
    FillAmmoList();
    UpdateCostPanels(quantity, m_selected);
}

void CManufactureSheet::ShowAmmoInfo()
{
    // The ammunition's factory row is only marked, and the ammunition list is not refilled as in
    // ShowProductInfo, since that would remove the selection the player has just made in it.
    if (m_selected)
        SelectFactoryOfType(m_selected->factoryIndex, false, true);
    ShowInfo(m_selected);
    UpdateCostPanels(1, m_selected);
}

void CManufactureSheet::ShowQueueRowInfo()
{
    CBuildingType* type = SelectedFactoryType();
    if (!type)
        return;
    const int row = SelectedIndex(List("ListboxQueueM"));
    if (row < 0) {
        ShowIf(List("ListboxProdInfo"), false);
        UpdateCostPanels(1, m_selected);
        return;
    }
    // The entry's own product with its quantity, whichever product was chosen last.
    const Equipment* product = type->GetManufactureAt(row);
    if (product)
        ShowInfo(product);
    // The whole entry is priced: 3 units of a product with costHum 20 show 60. A null product
    // hides the cost panel.
    UpdateCostPanels(type->GetManufactureCount(row), product);
}

void CManufactureSheet::SelectFactoryOfType(int type, bool notify, bool markOnly)
{
    CGUIListBox* factories = List("ListboxFacts");
    const int row = m_factories.RowOfType(type);
    // This also resets m_rememberedFactory to -1, even when the type turns out to have no row, so
    // a caller that wants a type remembered has to store it afterwards.
    MarkFactoryRows(false, true);
    if (!factories || row < 0)
        return;
    if (!notify && markOnly) {
        factories->GetItem(row)->SetSelectedState(true);
        return;
    }
    factories->SelectItem(row, false);
    if (notify)
        OnFactorySelected();
}

void CManufactureSheet::MarkFactoryRows(bool marked, bool clearSelection)
{
    if (clearSelection)
        m_rememberedFactory = -1;
    m_factories.Mark(List("ListboxFacts"), marked, clearSelection);
}

// ---- Queue ---------------------------------------------------------------------------------------

bool CManufactureSheet::CanQueueSelected()
{
    const SSheetListRow* row = m_factories.Selected(List("ListboxFacts"));
    // The product must be made by the selected factory type: one with factoryIndex 3 cannot be
    // queued while the row with id 5 is selected.
    return m_selected && row && m_selected->factoryIndex == row->id && IsAvailable(*m_selected);
}

bool CManufactureSheet::IsSelectedQueued()
{
    const CBuildingType* type = SelectedFactoryType();
    return type && m_selected && type->FindManufacture(m_selected) >= 0;
}

void CManufactureSheet::DisableQueueButtons()
{
    for (const char* name : QUEUE_BUTTONS)
        SetEnabled(m_window, name, false);
}

void CManufactureSheet::UpdatePlusMinusButtons()
{
    const int row = SelectedIndex(List("ListboxQueueM"));
    const CBuildingType* type = SelectedFactoryType();
    const bool entry = row >= 0 && type;
    SetEnabled(m_window, "ButtonProdQueuePlus", entry);
    // Minus is on at a count of 2 and off at 1, the same limit that OnMinus keeps. The entry test
    // comes first because type may be null.
    SetEnabled(m_window, "ButtonProdQueueMinus", entry && type->GetManufactureCount(row) > 1);
}

void CManufactureSheet::UpdateQueueButtons()
{
    SetEnabled(m_window, "ButtonProdQueueAdd", CanQueueSelected() && !IsSelectedQueued());
    for (const char* name : {"ButtonProdQueueRemove", "ButtonProdQueueUp", "ButtonProdQueueDown", "ButtonProdQueueClear"})
        SetEnabled(m_window, name, true);
    UpdatePlusMinusButtons();
}

void CManufactureSheet::EnableAddIfQueueable()
{
    // This only switches Add on. When the product cannot be queued, the button stays as the caller
    // left it.
    if (CanQueueSelected() && !IsSelectedQueued())
        SetEnabled(m_window, "ButtonProdQueueAdd", true);
}

void CManufactureSheet::ClearQueueList(bool refund)
{
    // The amounts come from the counts in the type's queue, so an entry of 3 units gives back
    // three times each cost. A negative count is taken as 0, as it would otherwise charge the
    // player. Without refund only the rows go and the type's queue is untouched.
    if (refund)
        if (const CBuildingType* type = SelectedFactoryType())
            for (const CManufactureItem& entry : type->manufactureQueue)
                if (entry.item)
                    Charge(*entry.item, -int64_t(std::max(entry.count, 0)));
    if (CGUIListBox* queue = List("ListboxQueueM")) {
        queue->SelectItem(-1, false);
        queue->Clear();
    }
    DisableQueueButtons();
}

void CManufactureSheet::FillQueueList()
{
    ClearQueueList(false);
    CBuildingType* type = SelectedFactoryType();
    if (!type)
        return;
    // Only rows are made here: noModelChange keeps entries that are already queued from being
    // queued and paid for a second time.
    for (const CManufactureItem& entry : type->manufactureQueue)
        AddQueueRow(entry.item, true, false);
    if (type->manufactureQueue.empty())
        DisableQueueButtons();
    EnableAddIfQueueable();
    UpdatePlusMinusButtons();
}

bool CManufactureSheet::AddQueueRow(Equipment* product, bool noModelChange, bool select)
{
    CBuildingType* type = SelectedFactoryType();
    if (!noModelChange) {
        // Only an add that can happen asks for resources.
        if (!product || !type || product->queued || type->FindManufacture(product) >= 0)
            return false;
        // Resources are checked before the product enters the queue, and the charge follows only
        // once EnqueueManufacture has succeeded, so a refused add costs nothing.
        if (!CheckResources(*product) || !type->EnqueueManufacture(product))
            return false;
        RefreshProductStatus(*product);
        Charge(*product, 1);
    }
    CGUIListBox* queue = List("ListboxQueueM");
    CGUIControl* item = queue ? queue->AddItem("Item", "Item", olk::CLocString(), false, false, -1) : nullptr;
    if (item) {
        // The new row's number serves as the index in the type's queue, so the list must already
        // hold one row for each earlier entry. FillQueueList adds them in queue order, and OnAdd
        // calls it before adding for this reason.
        if (type)
            UpdateQueueRow(item, *type, queue->GetItemCount() - 1);
        queue->UpdateLayout();
        queue->UpdateScroll();
        if (select) {
            queue->SelectItem(queue->GetItemCount() - 1, false);
            queue->EnsureVisible(item);
        }
    }
    UpdateQueueButtons();
    return true;
}

void CManufactureSheet::UpdateQueueRow(CGUIWnd* item, const CBuildingType& type, int index)
{
    const Equipment* product = type.GetManufactureAt(index);
    if (!item || !product)
        return;
    const int64_t quantity = std::max(type.GetManufactureCount(index), 0);
    olk::CLocString eta;
    // The time covers the whole entry: 2.5 remaining days and a quantity of 4 show 10 days.
    FormatDuration(float(double(product->GetRemainingDays()) * double(quantity)), eta, true);
    SetText(Find(item, "ControlProdETAQueued"), eta);
    SetText(Find(item, "LabelName"), product->nameText);
    SetProgressWithDuration(product->GetPercent(), ProgressOf(item), 0.0f);
    // Ammunition not marked onePiece is counted in pieces: 2 units with an ammo quantity of 30
    // show 60, where onePiece ammunition or another product shows 2.
    const int64_t pieces = product->ammo && !product->ammo->onePiece ? int64_t(product->ammo->quantity) : 1;
    sheettools::SetNumberText(Find(item, "ControlProdNumQueued"), quantity * pieces);
}

void CManufactureSheet::RemoveQueueRow(int index)
{
    CBuildingType* type = SelectedFactoryType();
    if (!type)
        return;
    // Read before the removal, because afterwards the index no longer names this entry. The refund
    // is for the full count, so an entry of 4 gives back 4 units.
    const int count = type->GetManufactureCount(index);
    if (Equipment* product = type->RemoveManufactureAt(index, false)) {
        Charge(*product, -int64_t(std::max(count, 0)));
        RefreshProductStatus(*product);
    }
    if (CGUIListBox* queue = List("ListboxQueueM")) {
        queue->SelectItem(-1, false);
        queue->RemoveItem(index);
        queue->UpdateLayout();
    }
    if (type->manufactureQueue.empty()) {
        DisableQueueButtons();
        SetEnabled(m_window, "ButtonProdQueueAdd", true);
        UpdatePlusMinusButtons();
    }
}

bool CManufactureSheet::CheckResources(const Equipment& product)
{
    CGeosphere* globe = Globe();
    if (!globe)
        return false;
    const CResourcePool& pool = globe->GetResourcePool();
    // Every resource has to cover one unit, and an exact match is enough. OnPlus asks again for
    // each further unit, so a larger quantity is tested one unit at a time.
    if (pool.human >= product.costHum && pool.cyborg >= product.costCyb && pool.psionic >= product.costPsi)
        return true;
    if (m_game)
        m_game->PauseGame();
    IStratServices& services = IStratServices::Get();
    olk::CWString caption, body;
    services.Translate("ManagementWnd", "ID_CAPTION_LOW_RESOURCES", caption);
    services.Translate("ManagementWnd", "ID_BODY_LOW_RESOURCES_ITEM_PRODUCTION", body);
    services.ShowMessageDialog(1024, 4, caption.c_str(), body.c_str());
    return false;
}

void CManufactureSheet::Charge(const Equipment& product, int64_t units)
{
    CGeosphere* globe = Globe();
    if (!globe)
        return;
    CResourcePool& pool = globe->GetResourcePool();
    // The change is worked out from the 64-bit units and then clamped. Units of -2 at a costHum of
    // 50 give a change of 100, which is added to the pool.
    pool.human = ClampedSum(pool.human, -units * product.costHum);
    pool.cyborg = ClampedSum(pool.cyborg, -units * product.costCyb);
    pool.psionic = ClampedSum(pool.psionic, -units * product.costPsi);
}

void CManufactureSheet::UpdateFactoryBusyAndEta()
{
    m_factories.UpdateSelected(List("ListboxFacts"), Types(), true);
}

void CManufactureSheet::UpdateCostPanels(int64_t quantity, const Equipment* product)
{
    CGUIWnd* container = Find(m_window ? m_window->FindSheetControl("SheetManufacture") : nullptr, "ContainerCost");
    CGUIWnd* cost = Find(container, "PanelCost");
    if (product)
        sheettools::ShowAmounts(cost, quantity * product->costHum, quantity * product->costCyb,
                                quantity * product->costPsi);
    ShowIf(cost, product != nullptr);
    // The remaining amounts are read from the pool as it stands, so a charge or refund has to be
    // made before this call to be seen in the panel.
    if (CGeosphere* globe = Globe())
        sheettools::ShowPool(Find(container, "PanelRemain"), globe->GetResourcePool());
}

// ---- Filters -------------------------------------------------------------------------------------

namespace {

// Each row ties a checkbox name to a filter flag through a member pointer. Writing and reading
// share the table, so a new filter needs a row here as well as its test in ApplyFilters.
constexpr sheettools::SFilterBox<CManufactureSheet::SManufactureFilters> FILTER_BOXES[] = {
    {"ProdCheckboxProduced", &CManufactureSheet::SManufactureFilters::produced},
    {"ProdCheckboxQueued", &CManufactureSheet::SManufactureFilters::queued},
    {"ProdCheckboxInProgress", &CManufactureSheet::SManufactureFilters::inProgress},
    {"ProdCheckboxStored", &CManufactureSheet::SManufactureFilters::stored},
    {"ProdCheckboxReady", &CManufactureSheet::SManufactureFilters::ready},
};

} // namespace

void CManufactureSheet::WriteFilters()
{
    sheettools::WriteFilters(m_window, FILTER_BOXES, m_filters);
}

void CManufactureSheet::ReadFilters()
{
    sheettools::ReadFilters(m_window, FILTER_BOXES, m_filters);
}

// ---- Handlers ------------------------------------------------------------------------------------

void CManufactureSheet::OnFactorySelected()
{
    // Cleared first, as ShowProductInfo would otherwise move the selection back to the factory
    // type of the product chosen before.
    m_selected = nullptr;
    FillQueueList();
    const SSheetListRow* row = m_factories.Selected(List("ListboxFacts"));
    m_rememberedFactory = row ? row->id : -1;
    MarkFactoryRows(false, false);
    ApplyFilters();
    FillProductList(false, false);
    ShowProductInfo(1);
}

void CManufactureSheet::OnProductSelected()
{
    if (CGUIListBox* queue = List("ListboxQueueM"))
        queue->SelectItem(-1, false);
    Equipment* product = ProductOfEntry(SelectedData(List("ListboxProducts")));
    if (!product)
        return;
    if (CGUIListBox* ammo = List("ListboxAmmo"))
        ammo->SelectItem(-1, false);
    m_selected = product;
    m_noFactoriesMode = 0;
    ShowProductInfo(1);
    DisableQueueButtons();
    SetEnabled(m_window, "ButtonProdQueueAdd", CanQueueSelected() && !IsSelectedQueued());
}

void CManufactureSheet::OnQueueRowSelected()
{
    if (CGUIListBox* products = List("ListboxProducts"))
        products->SelectItem(-1, false);
    UpdateQueueButtons();
    // UpdateQueueButtons may have switched Add on for m_selected, which is kept, but with a queue
    // row chosen there is no product row left for OnAdd to read.
    SetEnabled(m_window, "ButtonProdQueueAdd", false);
    UpdatePlusMinusButtons();
    ShowQueueRowInfo();
}

void CManufactureSheet::OnAmmoSelected()
{
    Equipment* candidate = ProductOfEntry(SelectedData(List("ListboxAmmo")));
    if (!candidate)
        return;
    // OnAdd prefers a row of the product list, so that selection has to go before Add can take the
    // ammunition.
    if (CGUIListBox* products = List("ListboxProducts"))
        products->SelectItem(-1, false);
    m_selected = candidate;
    m_noFactoriesMode = 0;
    ShowAmmoInfo();
    FillQueueList();
    // ShowAmmoInfo has reset the remembered type through MarkFactoryRows, so it is taken from the
    // list again.
    const SSheetListRow* row = m_factories.Selected(List("ListboxFacts"));
    m_rememberedFactory = row ? row->id : -1;
}

void CManufactureSheet::OnAdd()
{
    Equipment* product = ProductOfEntry(SelectedData(List("ListboxProducts")));
    if (!product) {
        // An add from the ammunition list goes to the ammunition's own factory type, whose row
        // the selection only marked: it becomes the selected row so that its queue is shown.
        product = ProductOfEntry(SelectedData(List("ListboxAmmo")));
        const int row = product ? m_factories.RowOfType(product->factoryIndex) : -1;
        CGUIListBox* factories = List("ListboxFacts");
        if (row < 0 || !factories)
            return;
        if (SelectedIndex(factories) != row) {
            factories->SelectItem(row, false);
            m_rememberedFactory = product->factoryIndex;
        }
    }
    // The queue shown is the selected type's as it stands, so that the new row is its last entry.
    FillQueueList();
    if (!AddQueueRow(product, false, true))
        return;
    // The new row's number is saved because FillProductList rebuilds the queue list and may
    // reselect the product, and both drop the queue selection.
    const int queued = SelectedIndex(List("ListboxQueueM"));
    UpdateFactoryBusyAndEta();
    ApplyFilters();
    FillProductList(false, false);
    if (CGUIListBox* queue = List("ListboxQueueM"))
        queue->SelectItem(queued, false);
    // A product row that was reselected is dropped again, so that the new queue entry is the one
    // selected and described.
    if (CGUIListBox* products = List("ListboxProducts"))
        products->SelectItem(-1, false);
    UpdateQueueButtons();
    SetEnabled(m_window, "ButtonProdQueueAdd", false);
    UpdatePlusMinusButtons();
    ShowQueueRowInfo();
}

void CManufactureSheet::OnRemove()
{
    const int row = SelectedIndex(List("ListboxQueueM"));
    if (row < 0)
        return;
    RemoveQueueRow(row);
    UpdateFactoryBusyAndEta();
    ApplyFilters();
    FillProductList(false, false);
}

void CManufactureSheet::OnUp()
{
    MoveQueueRow(true);
}

void CManufactureSheet::OnDown()
{
    MoveQueueRow(false);
}

void CManufactureSheet::MoveQueueRow(bool up)
{
    const int row = SelectedIndex(List("ListboxQueueM"));
    CBuildingType* type = SelectedFactoryType();
    if (row < 0 || !type)
        return;
    const int moved = up ? type->MoveManufactureUp(row) : type->MoveManufactureDown(row);
    if (moved == row)
        return;
    FillQueueList();
    // The selection follows the entry: row 2 moved up is selected as row 1, so repeated clicks
    // carry the same entry along.
    if (CGUIListBox* queue = List("ListboxQueueM"))
        queue->SelectItem(moved, false);
    OnQueueRowSelected();
    UpdateFactoryBusyAndEta();
    ApplyFilters();
    // Both flags are set because reselecting the product or rebuilding the queue list would drop
    // the queue selection just made.
    FillProductList(true, true);
}

void CManufactureSheet::OnClear()
{
    CBuildingType* type = SelectedFactoryType();
    if (!type)
        return;
    // The refund has to run while the type's queue still holds its entries, so ClearManufacture
    // comes after it.
    ClearQueueList(true);
    type->ClearManufacture();
    DisableQueueButtons();
    SetEnabled(m_window, "ButtonProdQueueAdd", true);
    UpdatePlusMinusButtons();
    ApplyFilters();
    FillProductList(false, false);
    UpdateCostPanels(1, m_selected);
}

void CManufactureSheet::OnPlus()
{
    CGUIListBox* queue = List("ListboxQueueM");
    const int row = SelectedIndex(queue);
    CBuildingType* type = SelectedFactoryType();
    if (row < 0 || !type)
        return;
    Equipment* product = type->GetManufactureAt(row);
    if (!product)
        return;
    const int before = type->GetManufactureCount(row);
    bool added = false;
    // The limit is tested first, so a count at its maximum neither overflows nor brings up the
    // message about low resources.
    if (before < INT32_MAX && CheckResources(*product)) {
        type->IncrementManufactureCount(row);
        UpdateQueueRow(queue->GetItem(row), *type, row);
        Charge(*product, 1);
        added = true;
    }
    ShowQueueRowInfo();
    // The buttons need a change only when the count did: going from 1 to 2 switches Minus on.
    if (added)
        UpdatePlusMinusButtons();
}

void CManufactureSheet::OnMinus()
{
    CGUIListBox* queue = List("ListboxQueueM");
    const int row = SelectedIndex(queue);
    CBuildingType* type = SelectedFactoryType();
    if (row < 0 || !type)
        return;
    Equipment* product = type->GetManufactureAt(row);
    // The last unit of an entry goes only with the entry (Remove): a Minus at 1 does nothing.
    if (!product || type->GetManufactureCount(row) <= 1)
        return;
    type->DecrementManufactureCount(row);
    UpdateQueueRow(queue->GetItem(row), *type, row);
    // The unit is given back before ShowQueueRowInfo, so that the panel shows the pool with the
    // refund in it.
    Charge(*product, -1);
    ShowQueueRowInfo();
    UpdatePlusMinusButtons();
}

void CManufactureSheet::OnFilterChanged()
{
    ReadFilters();
    ApplyFilters();
    FillProductList(false, false);
}

void CManufactureSheet::OnAllProducts()
{
    // The defaults switch all five filters on. They are written to the checkboxes because the next
    // OnFilterChanged reads the flags back from there.
    m_filters = SManufactureFilters{};
    WriteFilters();
    ApplyFilters();
    FillProductList(false, false);
}

void CManufactureSheet::OnAllFactories()
{
    m_noFactoriesMode = 0;
    m_rememberedFactory = -1;
    MarkFactoryRows(true, true);
    ApplyFilters();
    FillProductList(false, false);
    // Marked a second time because FillProductList may have reselected the chosen product, which
    // clears the marks and selects the row of that product's factory alone.
    MarkFactoryRows(true, true);
}

void CManufactureSheet::OnNoFactories()
{
    // The mode counts only without a selected factory row, so both the mode and the cleared
    // selection must be in place before ApplyFilters runs.
    m_noFactoriesMode = 1;
    m_rememberedFactory = -1;
    MarkFactoryRows(false, true);
    ApplyFilters();
    FillProductList(false, false);
}

void CManufactureSheet::OnSortFactories(int key)
{
    if (key < SSheetListRow::BY_NAME || key > SSheetListRow::BY_NUMBER || !m_factories.SetSortKey(key))
        return;
    // Passing false keeps OnFactorySelected from running, so reordering the factories does not
    // drop the chosen product.
    FillFactoryList(false);
}

void CManufactureSheet::OnSortProducts(int key)
{
    // Keys 0 to 3 are accepted. The current key is ignored, so choosing it again does not reverse
    // the order.
    if (key < 0 || key > 3 || key == m_sortKey)
        return;
    m_sortKey = key;
    for (CEquipmentEntry& entry : m_entries)
        entry.value = key;
    // Sorting leaves the stored positions pointing at other entries, so filtering and refilling
    // have to follow at once.
    SortProducts();
    ApplyFilters();
    FillProductList(false, false);
}
