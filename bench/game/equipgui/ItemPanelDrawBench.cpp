// Sixty item controls of an equipment screen drawn on a real Mesa context (the tests' hidden window,
// drawing into a 256 x 256 target): 60 CDummyItemPanel controls in a 10 x 6 grid, each showing the
// two-mesh fixture model of an item through the item's camera, drawn through CScenePanel::Draw,
// against a plain loop that renders the same scenes into the same viewports through
// CSceneObject::Render (viewport, scissor box and depth clear set by hand, no state saved). The two
// sides run interleaved in rounds after a warm-up; BM_Summary prints the median of the rounds'
// ratios, which should stay within 1.5, and how many of the 60 controls each side lit at their
// centres (both must be 60).

#include "bench/support/PairedTiming.h"
#include "game/equipgui/CDummyItemPanel.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/game/items/ItemTestSupport.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/libvorrel/scene/SceneTarget.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using benchsupport::Median;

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
            panels.push_back(panel);
        }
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
    std::vector<CDummyItemPanel*> panels;   // owned by root
    bool ready = false;
    double panelRatio = 0.0, panelNs = 0.0, plainNs = 0.0;
    int panelLit = 0, plainLit = 0;
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

// One frame of the controls: each draws itself.
void PanelFrame(Fixture& f)
{
    f.target->Clear();
    for (CDummyItemPanel* panel : f.panels)
        panel->Draw();
    glFinish();
}

// The same scenes into the same viewports, with nothing but what the render needs.
void PlainFrame(Fixture& f)
{
    f.target->Clear();
    glEnable(GL_SCISSOR_TEST);
    for (CDummyItemPanel* panel : f.panels) {
        CSceneObject& scene = panel->GetSceneObject();
        const int x = panel->GetAbsoluteX();
        const int y = SceneTarget::SIZE - panel->GetAbsoluteY() - panel->GetHeight();
        scene.GetScene()->GetCurrentCamera()->SetViewport(x, y, panel->GetWidth(), panel->GetHeight());
        glScissor(x, y, panel->GetWidth(), panel->GetHeight());
        glClear(GL_DEPTH_BUFFER_BIT);
        scene.Render();
    }
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
    glFinish();
}

// How many controls are lit at their centres after the frame.
int LitCentres(const Fixture& f)
{
    const std::vector<uint8_t> pixels = f.target->Read();
    int lit = 0;
    for (const CDummyItemPanel* panel : f.panels) {
        const int x = panel->GetAbsoluteX() + panel->GetWidth() / 2;
        const int y = SceneTarget::SIZE - panel->GetAbsoluteY() - panel->GetHeight() / 2;
        const std::array<int, 3> c = SceneTarget::At(pixels, x, y);
        lit += c[0] + c[1] + c[2] > 30 ? 1 : 0;
    }
    return lit;
}

// Rounds of BATCH frames of each side, the order alternating within a round; the median of the
// rounds' ratios is the figure, so that a disturbance of the shared machine spoils a round, not it.
constexpr int WARM_UP = 10;
constexpr int ROUNDS = 21;
constexpr int BATCH = 6;

void BM_SixtyItemPanels(benchmark::State& state)
{
    Fixture& f = Shared();
    if (!f.ready) {
        state.SkipWithError("no GL context or fixture");
        return;
    }
    for (int k = 0; k < WARM_UP; ++k) {
        PanelFrame(f);
        PlainFrame(f);
    }
    PanelFrame(f);
    f.panelLit = LitCentres(f);
    PlainFrame(f);
    f.plainLit = LitCentres(f);
    benchsupport::PairedSeries series;
    for (auto _ : state)
        series.AddRounds(PanelFrame, PlainFrame, f, ROUNDS, BATCH);
    f.panelNs = Median(series.ours);
    f.plainNs = Median(series.plain);
    f.panelRatio = Median(series.ratios);
    state.counters["panel_frame_us"] = f.panelNs / 1000.0;
    state.counters["plain_frame_us"] = f.plainNs / 1000.0;
}

void BM_Summary(benchmark::State& state)
{
    for (auto _ : state) {
    }
    Fixture& f = Shared();
    if (!f.ready)
        return;
    std::printf("%d CDummyItemPanel::Draw / plain CSceneObject::Render loop: %.3f, the median of %d rounds "
                "(allowed %.2f)%s; median frames %.0f us and %.0f us; lit centres %d and %d of %d\n",
                PANELS, f.panelRatio, ROUNDS, ALLOWED, f.panelRatio <= ALLOWED ? "" : "  ** over **",
                f.panelNs / 1000.0, f.plainNs / 1000.0, f.panelLit, f.plainLit, PANELS);
    state.counters["ratio"] = f.panelRatio;
    state.counters["panel_lit"] = f.panelLit;
    state.counters["plain_lit"] = f.plainLit;
}

}   // namespace

BENCHMARK(BM_SixtyItemPanels)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Summary)->Iterations(1);
