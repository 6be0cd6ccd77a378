// The mission's view on a real Mesa context (a hidden SDL window; the offscreen driver without a
// display): a room of a floor, a wall and a grid of 100 pillars, its face tree built, seen by a
// camera from above at an angle.
//
// - ClassifyTarget: what a click would mean, over 200 placed units whose ray tests are those of
//   their boxes, against a plain loop doing the same ray and box tests over a flat array of the
//   boxes (the unit side's part of the work without the game). BM_Summary prints the ratio of the
//   fastest iterations, which should stay within 2, and the share of the units in it (the same
//   clicks with no unit placed give the scene's share: the pick queries of the level).
// - Render: one CTactGame::Render frame of the mission against CSceneObject::Render of the same
//   scene and camera, interleaved in rounds after a warm-up. BM_Summary prints the median of the
//   rounds' ratios, which should stay within 1.15.

#include "bench/support/PairedTiming.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/core/CTactManagerSeam.h"
#include "game/tact/scene/CTactScene.h"
#include "game/tact/core/CTactUnitSeam.h"
#include "game/units/manager/CUnitMngRayBoxes.h"
#include "libvorrel/core/GLExtensions.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/FaceTree.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "platform/PlatGL.h"
#include "platform/PlatWindow.h"
#include "tests/game/tact/TactSceneBoxes.h"
#include "tests/libvorrel/scene/SceneFixtures.h"

#include <benchmark/benchmark.h>
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using benchsupport::FrameNs;
using benchsupport::Median;

constexpr int UNIT_COUNT = 200;
constexpr int VIEW = 512;
constexpr int CLASSIFY_POINTS = 64;
constexpr double CLASSIFY_ALLOWED = 2.0;
constexpr double RENDER_ALLOWED = 1.15;

struct Box
{
    Vector3 min;
    Vector3 max;
};

// The slab test of a ray from start along direction (unit length) against a box: the distance of the
// entry, -1 for a miss.
float RayBox(const Box& box, const Vector3& start, const Vector3& direction)
{
    float near = 0.0f;
    float far = 1e30f;
    const float s[3] = {start.x, start.y, start.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    const float lo[3] = {box.min.x, box.min.y, box.min.z};
    const float hi[3] = {box.max.x, box.max.y, box.max.z};
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(d[k]) < 1e-9f) {
            if (s[k] < lo[k] || s[k] > hi[k])
                return -1.0f;
            continue;
        }
        float t0 = (lo[k] - s[k]) / d[k];
        float t1 = (hi[k] - s[k]) / d[k];
        if (t0 > t1)
            std::swap(t0, t1);
        near = std::max(near, t0);
        far = std::min(far, t1);
        if (near > far)
            return -1.0f;
    }
    return near;
}

// 200 placed units, standing 50 apart on the room's floor, their ray tests those of their boxes.
class BoxUnits : public CTactUnitSeam
{
public:
    BoxUnits()
    {
        for (int i = 0; i < UNIT_COUNT; ++i) {
            const float x = 25.0f + 50.0f * float(i % 20);
            const float y = 25.0f + 50.0f * float(i / 20);
            boxes.push_back({Vector3(x - 15, y - 15, 0), Vector3(x + 15, y + 15, 180)});
        }
        // The same boxes kept side by side, as the unit manager keeps them for the pick ray.
        sweep.Resize(UNIT_COUNT);
        for (int i = 0; i < UNIT_COUNT; ++i)
            sweep.Set(i, boxes[size_t(i)].min, boxes[size_t(i)].max, true, true);
    }
    int GetUnitCount() const override { return UNIT_COUNT; }
    int GetUnitId(int i) const override { return i + 1; }
    bool IsPlaced(int) const override { return true; }
    bool RayHitsBounds(int i, const Vector3& start, const Vector3& direction) const override
    {
        return RayBox(boxes[size_t(i)], start, direction) >= 0.0f;
    }
    float RayHit(int i, const Vector3& start, const Vector3& direction) const override
    {
        return RayBox(boxes[size_t(i)], start, direction);
    }
    // The bounds pass over all units in one sweep (nothing to clear: these units keep no mark).
    void CollectRayCandidates(const Vector3& start, const Vector3& direction, bool visibleOnly,
                              std::vector<int>& out) override
    {
        sweep.Collect(start, direction, visibleOnly, out);
    }
    int GetFirstSelected() const override { return 0; }
    bool IsPlayerControlled(int) const override { return true; }
    bool IsHostile(int i, int other) const override { return (i >= 100) != (other >= 100); }
    bool IsPassable(const SFieldId& field, int, int) const override { return field.pId == 0; }

    std::vector<Box> boxes;
    CUnitMngRayBoxes sweep;
};

// The field grid of the floor: 20 x 20 fields of 50.
class Fields : public CTactManagerSeam
{
public:
    bool GetFieldPosition(const SFieldId& f, Vector3& out) const override
    {
        if (!OnGrid(f))
            return false;
        out.Set(50.0f * float(f.x) + 25.0f, 50.0f * float(f.y) + 25.0f, 0.0f);
        return true;
    }
    bool GetNeighbour(const SFieldId& f, int direction, SFieldId& out) const override
    {
        static const int STEP[8][2] = {{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
        const SFieldId next{f.pId, f.x + STEP[direction & 7][0], f.y + STEP[direction & 7][1]};
        if (!OnGrid(next))
            return false;
        out = next;
        return true;
    }
    bool FieldAtPoint(const Vector3& point, SFieldId& field, int& quarter) const override
    {
        const SFieldId at{0, int(std::floor(point.x / 50.0f)), int(std::floor(point.y / 50.0f))};
        if (!OnGrid(at))
            return false;
        field = at;
        quarter = 0;
        return true;
    }
    static bool OnGrid(const SFieldId& f) { return f.pId == 0 && f.x >= 0 && f.x < 20 && f.y >= 0 && f.y < 20; }
};

struct Fixture
{
    plat::WindowHandle window = nullptr;
    plat::GLContext context = nullptr;
    GLExtensions extensions;
    std::unique_ptr<SceneWorld> world;
    Fields fields;
    BoxUnits units;
    std::unique_ptr<CTactGame> game;
    CTactScene* scene = nullptr;
    std::vector<MeshBase*> meshes;
    bool ready = false;
    double classifyNs = 0.0, sceneOnlyNs = 0.0, loopNs = 0.0, gameRenderNs = 0.0, sceneRenderNs = 0.0;
    double renderRatio = 0.0;
    long long classifyKinds = 0, loopHits = 0;

    Fixture()
    {
        if (!std::getenv("DISPLAY"))
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (!plat::Startup(plat::Backend::Sdl))
            return;
        plat::WindowDesc desc;
        desc.title = "view bench";
        desc.width = VIEW;
        desc.height = VIEW;
        desc.openGL = true;
        desc.proc = plat::DefWindowProc;
        window = plat::CreateWindow(desc);
        context = window ? plat::CreateGLContext(window) : nullptr;
        if (!context || !plat::MakeCurrent(window, context))
            return;
        extensions.Init();
        world = std::make_unique<SceneWorld>(&extensions);
        game = std::make_unique<CTactGame>();
        game->SetManagerSeam(&fields);
        game->SetUnitSeam(&units);
        auto made = std::make_unique<CTactScene>();
        scene = made.get();
        scene->Init(game.get(), false);
        game->SetMainScene(std::move(made));
        BuildRoom();
        auto* camera = new SceneCamera;
        camera->SetViewport(0, 0, VIEW, VIEW);
        camera->LookAt(Vector3(500, -500, 900), Vector3(500, 450, 0), Vector3(0, 0, 1));
        scene->AddActiveCamera(camera);
        game->SetSceneReady(true);
        Clear();
        game->Render();   // the camera's frustum, for the picks
        ready = true;
    }
    ~Fixture()
    {
        game.reset();
        if (world)
            for (MeshBase*& mesh : meshes)
                world->meshes.ReleaseMesh(mesh, true);
        world.reset();
    }

    SceneNode* AddBox(SceneNode* parent, const Vector3& a, const Vector3& b, int material)
    {
        return tacttest::AddBox(*scene->GetScene(), *world, meshes, parent, a, b, material);
    }

    void BuildRoom()
    {
        const int floorMaterial = world->MakeMaterial("floor_stone", 0.5f, 0.5f, 0.45f, 1);
        const int wallMaterial = world->MakeMaterial("wall_brick", 0.8f, 0.25f, 0.15f, 1);
        UScene& engine = *scene->GetScene();
        SceneNode* room = engine.CreateNodeOfType(SceneNode::TYPE_NODE);
        engine.AddNode(room, nullptr);
        AddBox(room, Vector3(-200, -200, -20), Vector3(1200, 1200, 0), floorMaterial);
        AddBox(room, Vector3(-200, 1050, 0), Vector3(1200, 1100, 300), wallMaterial);
        for (int i = 0; i < 100; ++i) {
            const float x = 40.0f + 100.0f * float(i % 10);
            const float y = 40.0f + 100.0f * float(i / 10);
            AddBox(room, Vector3(x, y, 0), Vector3(x + 20, y + 20, 60 + float(i % 7) * 20), wallMaterial);
        }
        engine.BuildFaceTree(room, 0, tacttest::ROOM_KINDS, 2, 0);
        scene->UpdateSceneBox();
    }

    void Clear() const
    {
        glViewport(0, 0, VIEW, VIEW);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
    }

    static float U(int i) { return 0.1f + 0.8f * float(i % 8) / 7.0f; }
    static float V(int i) { return 0.1f + 0.8f * float(i / 8) / 7.0f; }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

// The fastest iteration in ns: the machine is shared, and the least disturbed run is the one that
// compares.
template <class Work>
double TimeNs(benchmark::State& state, int perIteration, Work work)
{
    double best = 0.0;
    long long iterations = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const double ns =
            double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
        best = iterations == 0 ? ns : std::min(best, ns);
        ++iterations;
    }
    state.SetItemsProcessed(iterations * perIteration);
    return best;
}

// What a click at each of the points would mean; the sum of the kinds.
long long ClassifyClicks(Fixture& f)
{
    long long kinds = 0;
    for (int i = 0; i < CLASSIFY_POINTS; ++i) {
        int unit = -1;
        SFieldId field;
        int door = -1;
        Vector3 point;
        Vector3 corners[4];
        kinds += f.game->ClassifyTarget(Fixture::U(i), Fixture::V(i), unit, field, door, point, corners);
    }
    benchmark::DoNotOptimize(kinds);
    return kinds;
}

void BM_ClassifyTarget(benchmark::State& state)
{
    Fixture& f = Shared();
    if (!f.ready) {
        state.SkipWithError("no GL context");
        return;
    }
    f.game->SetMouseActionMode(4);
    f.classifyNs = TimeNs(state, CLASSIFY_POINTS, [&f] { f.classifyKinds = ClassifyClicks(f); });
}

// The same clicks with no unit placed: the scene's share of the work.
void BM_ClassifyTargetNoUnits(benchmark::State& state)
{
    Fixture& f = Shared();
    if (!f.ready) {
        state.SkipWithError("no GL context");
        return;
    }
    CTactUnitSeam none;
    f.game->SetUnitSeam(&none);
    f.sceneOnlyNs = TimeNs(state, CLASSIFY_POINTS, [&f] { ClassifyClicks(f); });
    f.game->SetUnitSeam(&f.units);
}

void BM_PlainRayBoxLoop(benchmark::State& state)
{
    Fixture& f = Shared();
    if (!f.ready) {
        state.SkipWithError("no GL context");
        return;
    }
    // The same pick segments, and for each the bounds test and the fine test over the flat boxes.
    std::vector<Vector3> starts, directions;
    for (int i = 0; i < CLASSIFY_POINTS; ++i) {
        Vector3 a, b;
        f.scene->GetPickSegment(Fixture::U(i), Fixture::V(i), a, b);
        Vector3 d(b.x - a.x, b.y - a.y, b.z - a.z);
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (length > 0.0f)
            d = Vector3(d.x / length, d.y / length, d.z / length);
        starts.push_back(a);
        directions.push_back(d);
    }
    f.loopNs = TimeNs(state, CLASSIFY_POINTS, [&] {
        long long hits = 0;
        for (int i = 0; i < CLASSIFY_POINTS; ++i) {
            float best = 1e30f;
            for (const Box& box : f.units.boxes)
                if (RayBox(box, starts[size_t(i)], directions[size_t(i)]) >= 0.0f) {
                    const float hit = RayBox(box, starts[size_t(i)], directions[size_t(i)]);
                    best = std::min(best, hit);
                }
            hits += best < 1e30f ? 1 : 0;
        }
        f.loopHits = hits;
        benchmark::DoNotOptimize(hits);
    });
}

// One frame of each kind: the mission's render, then the scene's alone.
void GameFrame(Fixture& f)
{
    f.Clear();
    f.game->Render();
    glFinish();
}

void SceneFrame(Fixture& f)
{
    f.Clear();
    static_cast<CSceneObject*>(f.scene)->Render();
    glFinish();
}

// The two renders measured side by side: after a warm-up of both (caches, driver state), rounds of
// RENDER_BATCH frames of each, the order within a round alternating, each round giving the ratio of
// the two batches' times. The median ratio over the rounds is the figure: a disturbance of the shared
// machine spoils a round or two, not the median, and both sides of a round see the same machine.
constexpr int RENDER_WARM_UP = 20;
constexpr int RENDER_ROUNDS = 31;
constexpr int RENDER_BATCH = 8;

void BM_GameRender(benchmark::State& state)
{
    Fixture& f = Shared();
    if (!f.ready) {
        state.SkipWithError("no GL context");
        return;
    }
    for (int k = 0; k < RENDER_WARM_UP; ++k) {
        GameFrame(f);
        SceneFrame(f);
    }
    std::vector<double> ratios, games, scenes;
    for (auto _ : state) {
        ratios.clear();
        games.clear();
        scenes.clear();
        for (int round = 0; round < RENDER_ROUNDS; ++round) {
            double game = 0.0, scene = 0.0;
            for (int k = 0; k < RENDER_BATCH; ++k) {
                if ((round + k) % 2 == 0) {
                    game += FrameNs(GameFrame, f);
                    scene += FrameNs(SceneFrame, f);
                } else {
                    scene += FrameNs(SceneFrame, f);
                    game += FrameNs(GameFrame, f);
                }
            }
            games.push_back(game / RENDER_BATCH);
            scenes.push_back(scene / RENDER_BATCH);
            if (scene > 0.0)
                ratios.push_back(game / scene);
        }
    }
    f.gameRenderNs = Median(games);
    f.sceneRenderNs = Median(scenes);
    f.renderRatio = Median(ratios);
    state.counters["game_frame_us"] = f.gameRenderNs / 1000.0;
    state.counters["scene_frame_us"] = f.sceneRenderNs / 1000.0;
}

void BM_Summary(benchmark::State& state)
{
    for (auto _ : state) {
    }
    Fixture& f = Shared();
    if (!f.ready)
        return;
    const double classify = f.loopNs > 0.0 ? f.classifyNs / f.loopNs : 0.0;
    const double render = f.renderRatio;
    std::printf("ClassifyTarget over %d units / plain ray and box loop: %.2f (allowed %.2f)%s; %lld of %d "
                "picks hit a unit box\n",
                UNIT_COUNT, classify, CLASSIFY_ALLOWED, classify <= CLASSIFY_ALLOWED ? "" : "  ** over **", f.loopHits,
                CLASSIFY_POINTS);
    const double unitsPart = f.loopNs > 0.0 ? (f.classifyNs - f.sceneOnlyNs) / f.loopNs : 0.0;
    std::printf("  of which the units (ClassifyTarget less the same clicks without units) / the loop: %.2f\n",
                unitsPart);
    std::printf("CTactGame::Render / CSceneObject::Render: %.3f, the median of %d rounds (allowed %.2f)%s; "
                "median frames %.0f us and %.0f us\n",
                render, RENDER_ROUNDS, RENDER_ALLOWED, render <= RENDER_ALLOWED ? "" : "  ** over **",
                f.gameRenderNs / 1000.0, f.sceneRenderNs / 1000.0);
    state.counters["classify_ratio"] = classify;
    state.counters["render_ratio"] = render;
    state.counters["units_part_ratio"] = unitsPart;
}

}   // namespace

BENCHMARK(BM_ClassifyTarget)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClassifyTargetNoUnits)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainRayBoxLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameRender)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Summary)->Iterations(1);
