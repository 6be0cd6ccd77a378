// The equipment window's store list after one item move: a store of 500 entries shown in the
// window's "Store" list (read from the shipped definition), one item leaves the store and comes
// back, and the list is brought in line in place after each move. Beside it, the same moves with
// the list cleared and all 500 entries added again each time. Compare the two times: the update in
// place should cost at most 0.2 times the rebuild.

#include "game/equipgui/CEquipWnd.h"
#include "game/items/Equipment.h"
#include "game/strat/economy/CEquipmentManager.h"
#include "game/strat/economy/CStore.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "tests/libvorrel/gui/ControlTestWindow.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int ENTRY_COUNT = 500;

std::string Definition()
{
    std::ifstream in(std::string(TESSARINE_DATA_DIR) + "/" + CEquipWnd::DEFINITION, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct World
{
    World()
    {
        rows.resize(ENTRY_COUNT);
        for (int i = 0; i < ENTRY_COUNT; ++i) {
            Equipment& row = rows[size_t(i)];
            char name[32];
            std::snprintf(name, sizeof name, "Item %03d", i);
            row.id = i;
            row.name = name;
            row.equipslot = "Hand";
            row.slotClass = 1;
            row.sortcode = "Firearm";
            row.category = 14;
        }
        // The store counts under its count kind, which the game sets when it begins: an item added
        // before that is counted nowhere.
        store.countKind = CEquipWnd::COUNT_STORE;
        for (Equipment& row : rows)
            store.AddItemFromRecord(&row, 1);
        store.categoryFilterOn = false;
        store.RebuildVisible();
        equipment.store = &store;
        window = std::make_unique<CEquipWnd>(&desktop);
        if (window->LoadDefinitionFromString(Definition().c_str()) != 0)
            return;
        window->SetEquipment(&equipment);
        list = dynamic_cast<CGUIListBox*>(window->FindChild("Store"));
        window->FillStoreList();
        moved = store.items.empty() ? nullptr : store.items[store.items.size() / 2].get();
    }
    // Why the world cannot be measured; empty when it can.
    std::string Problem() const
    {
        if (!list)
            return "the definition has no store list";
        if (!moved)
            return "the store is empty";
        if (list->GetItemCount() != ENTRY_COUNT)
            return "the store list shows " + std::to_string(list->GetItemCount()) + " of " +
                   std::to_string(store.visible.size()) + " visible items";
        return "";
    }

    ControlTestDesktop desktop;
    std::vector<Equipment> rows;   // before the store: its items point at them
    CStore store;
    CEquipmentManager equipment;
    std::unique_ptr<CEquipWnd> window;
    CGUIListBox* list = nullptr;
    CStoreItem* moved = nullptr;
};

// One item out of the store and back, the list updated in place after each move.
void BM_StoreListInPlaceAfterAMove(benchmark::State& state)
{
    World world;
    if (const std::string problem = world.Problem(); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    for (auto _ : state) {
        world.moved->count = 0;
        world.window->FillStoreList();
        world.moved->count = 1;
        world.window->FillStoreList();
    }
    if (world.list->GetItemCount() != ENTRY_COUNT)
        state.SkipWithError("the list lost entries");
}
BENCHMARK(BM_StoreListInPlaceAfterAMove)->Unit(benchmark::kMillisecond);

// The same moves with the list emptied and every entry added again after each.
void BM_StoreListRebuiltAfterAMove(benchmark::State& state)
{
    World world;
    if (const std::string problem = world.Problem(); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    for (auto _ : state) {
        world.moved->count = 0;
        world.list->Clear();
        world.window->FillStoreList();
        world.moved->count = 1;
        world.list->Clear();
        world.window->FillStoreList();
    }
    if (world.list->GetItemCount() != ENTRY_COUNT)
        state.SkipWithError("the list lost entries");
}
BENCHMARK(BM_StoreListRebuiltAfterAMove)->Unit(benchmark::kMillisecond);

}   // namespace
