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
#include "tests/game/items/ItemTestSupport.h"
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

// Looks along +y at the origin from 100 units away: the model's 40 x 40 quad fills the middle.
const char* const CAMERA_TEXT = "#!TXT#CAMERA#\r\nCAMERA \"ItemCamera\"\r\nEXPORT_VERSION 4\r\n"
                                "POS 0 100 0\r\nROTAXIS 1 0 0\r\nROTANGLE -1.5707963\r\nFOV 1.0471976\r\n"
                                "PERSPECTIVE TRUE\r\nEND_OF_CAMERA \"ItemCamera\"\r\n";

struct Fixture
{
    Fixture()
    {
        if (!gltest::Available())
            return;
        world = std::make_unique<SceneWorld>(&gltest::Extensions());
        world->archive.Write("itemcamera.txt", CAMERA_TEXT);
        table = std::make_unique<itemtest::EquipmentFixture>();
        if (table->loadResult != 0)
            return;
        for (const char* name : {"Assault rifle", "Long scope"}) {
            table->Row(name).ifaceModel = "twomesh.mdl";
            table->Row(name).camera = "itemcamera.txt";
            items.push_back(table->Make(name));
        }
        target = std::make_unique<SceneTarget>();
        if (!target->IsComplete())
            return;
        root = std::make_unique<CGUIControl>(nullptr);
        root->SetRect(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
        for (int i = 0; i < PANELS; ++i) {
            auto* panel = new CDummyItemPanel(root.get());
            root->AddChild(panel, false);
            panel->SetRect((i % COLUMNS) * CELL_W, (i / COLUMNS) * CELL_H, CELL_W, CELL_H);
            panel->SetItem(items[size_t(i % 2)].get(), true);
            if (!panel->GetModelNode())
                return;
            run.panels.push_back(panel);
        }
        run.target = target.get();
        ready = true;
    }
    ~Fixture()
    {
        // The controls and their scenes go before the resources their models use.
        root.reset();
        target.reset();
        items.clear();
        table.reset();
        world.reset();
    }

    std::unique_ptr<SceneWorld> world;
    std::unique_ptr<itemtest::EquipmentFixture> table;
    std::vector<std::unique_ptr<CItem>> items;
    std::unique_ptr<SceneTarget> target;
    std::unique_ptr<CGUIControl> root;
    panelbench::PanelRun run;   // the panels are owned by root
    bool ready = false;
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_SixtyItemPanels(benchmark::State& state)
{
    Fixture& f = Shared();
    if (!f.ready) {
        state.SkipWithError("no GL context or fixture");
        return;
    }
    panelbench::Measure(state, f.run);
}

void BM_Summary(benchmark::State& state)
{
    for (auto _ : state) {
    }
    Fixture& f = Shared();
    if (f.ready)
        panelbench::Summarise(state, f.run, "CDummyItemPanel::Draw", ALLOWED);
}

}   // namespace

BENCHMARK(BM_SixtyItemPanels)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Summary)->Iterations(1);
