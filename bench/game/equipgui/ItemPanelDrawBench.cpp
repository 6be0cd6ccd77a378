// Sixty item controls of an equipment screen drawn on a real Mesa context (the tests' hidden window,
// drawing into a 256 x 256 target): 60 CDummyItemPanel controls in a 10 x 6 grid, each showing the
// two-mesh fixture model of an item through the item's camera, drawn through CScenePanel::Draw,
// against a plain loop that renders the same scenes into the same viewports through
// CSceneObject::Render (viewport, scissor box and depth clear set by hand, no state saved). The two
// sides run interleaved in rounds after a warm-up; BM_Summary prints the median of the rounds'
// ratios, which should stay within 1.5, and how many of the 60 controls each side lit at their
// centres (both must be 60).

#include "bench/game/equipgui/ScenePanelBench.h"
#include "game/equipgui/CDummyItemPanel.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "tests/game/items/ItemSceneFixture.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/libvorrel/scene/SceneTarget.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int COLUMNS = 10;
constexpr int ROWS = 6;
constexpr int PANELS = COLUMNS * ROWS;
constexpr int CELL_W = 25;
constexpr int CELL_H = 42;
constexpr double ALLOWED = 1.5;

struct Fixture
{
    Fixture()
    {
        if (!gltest::Available())
            return;
        world = std::make_unique<SceneWorld>(&gltest::Extensions());
        table = std::make_unique<itemtest::EquipmentFixture>();
        if (table->loadResult != 0)
            return;
        itemtest::ShowThroughItemCamera(*table, *world);
        for (const char* name : {"Assault rifle", "Long scope"})
            items.push_back(table->Make(name));
        grid.Build<CDummyItemPanel>(COLUMNS, PANELS, CELL_W, CELL_H, [this](CDummyItemPanel& panel, int i) {
            panel.SetItem(items[size_t(i % 2)].get(), true);
            return panel.GetModelNode() != nullptr;
        });
    }
    ~Fixture()
    {
        // The controls and their scenes go before the resources their models use.
        grid.Release();
        items.clear();
        table.reset();
        world.reset();
    }

    std::unique_ptr<SceneWorld> world;
    std::unique_ptr<itemtest::EquipmentFixture> table;
    std::vector<std::unique_ptr<CItem>> items;
    panelbench::PanelGrid grid;
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_SixtyItemPanels(benchmark::State& state)
{
    panelbench::MeasureGrid(state, Shared().grid);
}

void BM_Summary(benchmark::State& state)
{
    panelbench::SummariseGrid(state, Shared().grid, "CDummyItemPanel::Draw", ALLOWED);
}

}   // namespace

BENCHMARK(BM_SixtyItemPanels)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Summary)->Iterations(1);
