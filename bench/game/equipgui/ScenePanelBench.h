// What the benches of the equipment screens' 3D controls share: a row of scene panels drawn into a
// 256 x 256 target on the tests' Mesa context, once through CScenePanel::Draw and once by a plain loop
// that renders the same scenes into the same viewports through CSceneObject::Render (viewport,
// scissor box and depth clear set by hand, no state saved), timed side by side in rounds, with the
// count of panels each side lit at their centres.
#pragma once

#include "bench/support/PairedTiming.h"
#include "game/equipgui/CScenePanel.h"
#include "libvorrel/gui/controls/CGUIControl.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/libvorrel/scene/SceneTarget.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace panelbench {

struct PanelRun
{
    SceneTarget* target = nullptr;
    std::vector<CScenePanel*> panels;   // not owned
    double ratio = 0.0, panelNs = 0.0, plainNs = 0.0;
    int panelLit = 0, plainLit = 0;
};

// The target and a root control spanning it with a grid of panels, row by row; ready once every
// panel was made and set up.
struct PanelGrid
{
    std::unique_ptr<SceneTarget> target;
    std::unique_ptr<CGUIControl> root;
    PanelRun run;   // the panels are owned by root
    bool ready = false;

    // count panels of type Panel in rows of columns cells of cellW x cellH; setup(panel, i) readies
    // panel i and answers whether it shows its model.
    template <class Panel, class Setup>
    void Build(int columns, int count, int cellW, int cellH, Setup setup)
    {
        target = std::make_unique<SceneTarget>();
        if (!target->IsComplete())
            return;
        root = std::make_unique<CGUIControl>(nullptr);
        root->SetRect(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
        for (int i = 0; i < count; ++i) {
            auto* panel = new Panel(root.get());
            root->AddChild(panel, false);
            panel->SetRect((i % columns) * cellW, (i / columns) * cellH, cellW, cellH);
            if (!setup(*panel, i))
                return;
            run.panels.push_back(panel);
        }
        run.target = target.get();
        ready = true;
    }
    // The panels and their scenes go before the target, and both before the resources the models use.
    void Release()
    {
        root.reset();
        target.reset();
    }
};

// One frame of the controls: each draws itself.
inline void PanelFrame(PanelRun& run)
{
    run.target->Clear();
    for (CScenePanel* panel : run.panels)
        panel->Draw();
    glFinish();
}

// The same scenes into the same viewports, with nothing but what the render needs.
inline void PlainFrame(PanelRun& run)
{
    run.target->Clear();
    glEnable(GL_SCISSOR_TEST);
    for (CScenePanel* panel : run.panels) {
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

// How many panels are lit at their centres after the frame.
inline int LitCentres(const PanelRun& run)
{
    const std::vector<uint8_t> pixels = run.target->Read();
    int lit = 0;
    for (const CScenePanel* panel : run.panels) {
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

inline void Measure(benchmark::State& state, PanelRun& run)
{
    for (int k = 0; k < WARM_UP; ++k) {
        PanelFrame(run);
        PlainFrame(run);
    }
    PanelFrame(run);
    run.panelLit = LitCentres(run);
    PlainFrame(run);
    run.plainLit = LitCentres(run);
    benchsupport::PairedSeries series;
    for (auto _ : state)
        series.AddRounds(PanelFrame, PlainFrame, run, ROUNDS, BATCH);
    run.panelNs = benchsupport::Median(series.ours);
    run.plainNs = benchsupport::Median(series.plain);
    run.ratio = benchsupport::Median(series.ratios);
    state.counters["panel_frame_us"] = run.panelNs / 1000.0;
    state.counters["plain_frame_us"] = run.plainNs / 1000.0;
}

// Prints "<what> / plain CSceneObject::Render loop: ratio" with the frames and lit counts.
inline void Summarise(benchmark::State& state, const PanelRun& run, const char* what, double allowed)
{
    const int count = int(run.panels.size());
    std::printf("%d %s / plain CSceneObject::Render loop: %.3f, the median of %d rounds (allowed %.2f)%s; "
                "median frames %.0f us and %.0f us; lit centres %d and %d of %d\n",
                count, what, run.ratio, ROUNDS, allowed, run.ratio <= allowed ? "" : "  ** over **",
                run.panelNs / 1000.0, run.plainNs / 1000.0, run.panelLit, run.plainLit, count);
    state.counters["ratio"] = run.ratio;
    state.counters["panel_lit"] = run.panelLit;
    state.counters["plain_lit"] = run.plainLit;
}

// The bench of a grid: measured, or skipped when the GL context or the fixture could not be made.
inline void MeasureGrid(benchmark::State& state, PanelGrid& grid)
{
    if (!grid.ready) {
        state.SkipWithError("no GL context or fixture");
        return;
    }
    Measure(state, grid.run);
}

// The summary bench of a grid: the figures of MeasureGrid's run, when it ran.
inline void SummariseGrid(benchmark::State& state, const PanelGrid& grid, const char* what, double allowed)
{
    for (auto _ : state) {
    }
    if (grid.ready)
        Summarise(state, grid.run, what, allowed);
}

}   // namespace panelbench
