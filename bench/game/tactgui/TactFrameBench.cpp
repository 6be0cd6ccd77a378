// The tactical window's frame share that follows the units on screen: for 100 placed units (seven
// soldiers, enemies and neutrals spread over a map seen from above, many of them beyond the view's
// borders) the radial infos are given their units and placed (projection, distance scale, ring and
// the controls about it) and the navigation arrows are placed on the view's border and turned.
// Beside it, a plain loop that does the same projections, ring placement and edge intersections
// over flat arrays. Both run in interleaved rounds in the same process; the median of the rounds'
// ratios is the figure, which should stay within 4.

#include "bench/support/PairedTiming.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/tactgui/CRadialInfo.h"
#include "game/tactgui/CTactGameWnd.h"
#include "game/tactgui/CUnitsNavArrows.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/PlanarGeometry.h"
#include "libvorrel/core/math/Vector4.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "tests/game/tact/TactUnitStandIn.h"
#include "tests/libvorrel/gui/ControlTestWindow.h"
#include "tools/screengen/ScreenLayouts.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using benchsupport::Median;

constexpr int UNITS = 100;
constexpr double ALLOWED = 4.0;

std::string Layout(const char* window)
{
    for (const screengen::ScreenFile& file : screengen::ScreenFiles())
        if (std::string(file.window) == window)
            return screengen::WindowText(file, true);
    return "";
}

// What the plain loop keeps of each unit and of the controls it stands for.
struct Flat
{
    std::vector<float> x, y, z;            // foot points
    std::vector<float> ringX, ringY;       // ring centres (window, top-down)
    std::vector<float> scale;
    std::vector<int> arrowX, arrowY;
    std::vector<float> rotation;
    std::vector<float> pointX, pointY;     // the radial points of each unit, placed
    // The radial points of the display as defined: kind, distance, angle, dy.
    std::vector<int> kind;
    std::vector<float> distance, angle, dy;
    float baseRadius = 0.0f;
    float arrowW = 0.0f, arrowH = 0.0f;
    float areaW = 0.0f, areaH = 0.0f, areaX = 0.0f, areaY = 0.0f;
};

struct Fixture
{
    Fixture()
    {
        window = std::make_unique<CTactGameWnd>(&desktop);
        if (window->LoadDefinitionFromString(Layout("TactGameWnd").c_str()) != 0)
            return;
        desktop.GetGUIWndManager()->OpenWindow(window.get());
        game.SetUnitSeam(&units);
        auto scene = std::make_unique<CTactScene>();
        scene->Init(&game, false);
        camera = new SceneCamera;
        camera->SetViewport(0, 0, window->GetWidth(), window->GetHeight());
        camera->LookAt(Vector3(1000, 600, 1800), Vector3(1000, 1000, 0), Vector3(0, 0, 1));
        scene->AddActiveCamera(camera);
        game.SetMainScene(std::move(scene));
        // Soldiers in the middle, the others on a wide grid: some in view, many beyond its borders.
        for (int k = 0; k < UNITS; ++k) {
            tacttest::UnitStandIn::Unit unit;
            unit.id = k;
            if (k < 7) {
                unit.slot = k;
                unit.position = Vector3(900.0f + 40.0f * float(k), 1000.0f, 0.0f);
            } else {
                unit.hostile = k % 3 != 0;
                unit.neutral = !unit.hostile;
                unit.position = Vector3(-3000.0f + 600.0f * float(k % 10), -3000.0f + 700.0f * float(k / 10), 0.0f);
            }
            units.Add(unit);
        }
        window->SetGame(&game);
        window->Show();
        window->Refresh();
        Frame();
        arrows = window->GetNavArrows();
        ready = arrows && window->GetRadialInfos().size() == size_t(UNITS) && arrows->GetArrowCount() == UNITS;
        if (!ready)
            return;
        // The plain loop's copy of the same geometry.
        const CRadialInfo* info = window->GetRadialInfos().front();
        flat.baseRadius = info->GetRadius() / std::max(info->GetScale(), 1e-6f);
        for (const CRadialInfo::RadialPoint& point : info->GetRadialPoints()) {
            flat.kind.push_back(point.kind);
            flat.distance.push_back(point.distance);
            flat.angle.push_back(point.angle);
            flat.dy.push_back(point.dy);
        }
        const CGUIWnd* arrow = arrows->GetArrow(0);
        flat.arrowW = float(arrow->GetWidth());
        flat.arrowH = float(arrow->GetHeight());
        flat.areaW = float(arrows->GetWidth());
        flat.areaH = float(arrows->GetHeight());
        flat.areaX = float(arrows->GetAbsPosX());
        flat.areaY = float(arrows->GetAbsPosY());
        for (const tacttest::UnitStandIn::Unit& unit : units.units) {
            flat.x.push_back(unit.position.x);
            flat.y.push_back(unit.position.y);
            flat.z.push_back(unit.position.z);
        }
        flat.ringX.resize(UNITS);
        flat.ringY.resize(UNITS);
        flat.scale.resize(UNITS);
        flat.arrowX.resize(UNITS);
        flat.arrowY.resize(UNITS);
        flat.rotation.resize(UNITS);
        flat.pointX.resize(size_t(UNITS) * flat.kind.size());
        flat.pointY.resize(size_t(UNITS) * flat.kind.size());
    }
    ~Fixture()
    {
        if (window)
            desktop.GetGUIWndManager()->ForgetWindow(window.get());
        window.reset();
    }

    // The window's share of a frame: the radial infos given their units (refreshed and placed), the
    // arrows updated, then the update pass of the displays (each follows its unit once more).
    void Frame()
    {
        window->UpdateRadialInfos();
        for (CRadialInfo* info : window->GetRadialInfos())
            info->UpdateFrame();
    }

    ControlTestDesktop desktop;
    tacttest::UnitStandIn units;
    CTactGame game;
    SceneCamera* camera = nullptr;   // owned by the scene
    std::unique_ptr<CTactGameWnd> window;
    CUnitsNavArrows* arrows = nullptr;
    Flat flat;
    bool ready = false;
    double ratio = 0.0, windowNs = 0.0, plainNs = 0.0;
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void WindowFrame(Fixture& f)
{
    f.Frame();
    benchmark::DoNotOptimize(f.window->GetRadialInfos().back()->GetCentreX());
}

// The same work over the flat arrays: each unit projected twice for its display (given, then the
// update pass), its distance scale, ring centre and radial points; projected once more for its
// arrow, the border crossing, clamp and turn.
void PlainFrame(Fixture& f)
{
    Flat& a = f.flat;
    const Matrix4& modelview = f.camera->GetModelview();
    const Matrix4& projection = f.camera->GetProjection();
    const int* viewport = f.camera->GetViewport();
    Vector3 eye;
    f.camera->GetEyePosition(eye);
    const float viewH = float(viewport[1] + viewport[3]);
    const size_t points = a.kind.size();
    auto project = [&](size_t i, float& sx, float& sy, float& w) {
        Vector4 v(a.x[i], a.y[i], a.z[i], 1.0f);
        modelview.Transform(v);
        projection.Transform(v);
        w = v.w;
        sx = float(viewport[0]) + float(viewport[2]) * 0.5f * (v.x / v.w + 1.0f);
        sy = float(viewport[1]) + float(viewport[3]) * 0.5f * (v.y / v.w + 1.0f);
    };
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < size_t(UNITS); ++i) {
            float sx = 0, sy = 0, w = 0;
            project(i, sx, sy, w);
            if (!(w > 0.0f))
                continue;
            const float mx = a.x[i] - eye.x, my = a.y[i] - eye.y, mz = a.z[i] + 85.0f - eye.z;
            const float scale = std::max(1.0f, 2000.0f / std::sqrt(mx * mx + my * my + mz * mz));
            const float radius = scale * a.baseRadius;
            a.scale[i] = scale;
            a.ringX[i] = sx;
            a.ringY[i] = viewH - sy + radius * 0.5f;
            for (size_t p = 0; p < points; ++p) {
                const float reach = radius + a.distance[p] - a.baseRadius;
                float px = 0, py = 0;
                if (a.kind[p] == 1) {
                    py = a.dy[p];
                    px = std::sqrt(std::max(reach * reach - py * py, 0.0f));
                } else {
                    px = reach * std::sin(a.angle[p]);
                    py = reach * std::cos(a.angle[p]);
                }
                a.pointX[i * points + p] = a.ringX[i] + px;
                a.pointY[i * points + p] = a.ringY[i] + py;
            }
        }
    const float cx = a.areaW * 0.5f, cy = a.areaH * 0.5f;
    const float edges[4][4] = {{0, 0, a.areaW, 0}, {a.areaW, 0, 0, a.areaH}, {a.areaW, a.areaH, -a.areaW, 0},
                               {0, a.areaH, 0, -a.areaH}};
    for (size_t i = 0; i < size_t(UNITS); ++i) {
        float sx = 0, sy = 0, w = 0;
        project(i, sx, sy, w);
        const float x = sx - a.areaX, y = (viewH - sy) - a.areaY;
        const float heading = HeadingAngle(x - cx, cy - y);
        const float dx = std::sin(heading), dy = -std::cos(heading);
        for (const auto& edge : edges) {
            const float det = edge[2] * dy - dx * edge[3];
            if (det == 0.0f)
                continue;
            const float qx = edge[0] - cx, qy = edge[1] - cy;
            const float t = (edge[2] * qy - edge[3] * qx) / det;
            const float s = (dx * qy - dy * qx) / det;
            if (!(t >= 0.0f) || !(s >= 0.0f) || !(s <= 1.0f))
                continue;
            const int ax = std::clamp(int(cx + t * dx - a.arrowW * 0.5f), 0, int(a.areaW - a.arrowW));
            const int ay = std::clamp(int(cy + t * dy - a.arrowH * 0.5f), 0, int(a.areaH - a.arrowH));
            a.arrowX[i] = ax;
            a.arrowY[i] = ay;
            a.rotation[i] = HeadingAngle(x - float(ax), float(ay) - y) * CUnitsNavArrows::DEGREES_PER_RADIAN;
            break;
        }
    }
    benchmark::DoNotOptimize(a.rotation.data());
    benchmark::DoNotOptimize(a.pointX.data());
}

// Rounds of BATCH frames of each side, the order alternating within a round: a disturbance of the
// shared machine spoils a round, not the figure.
constexpr int WARM_UP = 20;
constexpr int ROUNDS = 31;
constexpr int BATCH = 20;

void BM_RadialInfosAndArrows(benchmark::State& state)
{
    Fixture& f = Shared();
    if (!f.ready) {
        state.SkipWithError("the window or its displays were not made");
        return;
    }
    for (int k = 0; k < WARM_UP; ++k) {
        WindowFrame(f);
        PlainFrame(f);
    }
    benchsupport::PairedSeries series;
    for (auto _ : state)
        series.AddRounds(WindowFrame, PlainFrame, f, ROUNDS, BATCH);
    f.windowNs = Median(series.ours);
    f.plainNs = Median(series.plain);
    f.ratio = Median(series.ratios);
    state.counters["window_frame_us"] = f.windowNs / 1000.0;
    state.counters["plain_frame_us"] = f.plainNs / 1000.0;
}

void BM_Summary(benchmark::State& state)
{
    for (auto _ : state) {
    }
    Fixture& f = Shared();
    if (!f.ready)
        return;
    // What both sides placed agrees: the last unit's arrow.
    const CGUIWnd* arrow = f.arrows->GetArrow(UNITS - 1);
    std::printf("%d units, radial infos and arrows / plain loop: %.3f, the median of %d rounds (allowed %.1f)%s; "
                "median frames %.1f us and %.1f us; last arrow at %d,%d (plain %d,%d)\n",
                UNITS, f.ratio, ROUNDS, ALLOWED, f.ratio <= ALLOWED ? "" : "  ** over **", f.windowNs / 1000.0,
                f.plainNs / 1000.0, arrow ? arrow->GetPosX() : -1, arrow ? arrow->GetPosY() : -1,
                f.flat.arrowX[UNITS - 1], f.flat.arrowY[UNITS - 1]);
    state.counters["ratio"] = f.ratio;
}

}   // namespace

BENCHMARK(BM_RadialInfosAndArrows)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Summary)->Iterations(1);
