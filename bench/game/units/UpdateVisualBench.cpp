// The units' frame on the screen beside a plain loop over flat arrays. 100 soldiers of the player's
// squad stand on a 40 x 40 floor, each walking ten rounds of a step along +x (12 ticks), a wait (6),
// a step back (12) and a wait (6). One frame is UpdateVisual of every unit at the tick (three frames
// per tick; without a game the tick's fraction is 0) with a scene and its camera: the running entry's share, the
// move's set-up at its first frame, the selection point and the model point between the fields,
// the dying depth, the facing, the selection marker's matrix, and the
// overhead label's point projected by the camera into the unit's screen record. The soldiers have
// no animated body here (the skeleton's pose is the animation library's work, and a plain loop has
// no counterpart of it), so the frame ends before the body and its shadow.
//
// BM_FlatFrames does the same from flat arrays of the entries (start, length, action, begin and
// move of a step, field centre, footprint offset, facing, height) for the same frames: the same
// interpolation, the marker matrix (translation and the turn about z) and the same
// projection. BM_Summary (run last) prints the ratio (goal 2) and the allocations counted during
// the timed frames (goal none), and checks that both put the selection points, the markers and the
// labels at the same places. The times are the thread's CPU time of the fastest run.

#include "bench/support/HeapCounter.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/strat/people/CStratUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/presentation/CSelectionMarker.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector4.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/scene/rendering/SceneCamera.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int UNITS = 100;
constexpr int ROUNDS = 10;
constexpr int TICKS = ROUNDS * 36;
constexpr int FRAMES_PER_TICK = 3;
constexpr int VIEW_WIDTH = 1024, VIEW_HEIGHT = 768;
constexpr float DIRECTION_ANGLES[8] = {180.0f, 135.0f, 90.0f, 45.0f, 0.0f, 315.0f, 270.0f, 225.0f};
constexpr float DEG_TO_RADIANS = 3.14159265358979f / 180.0f;

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double g_unitSeconds = 1e9, g_flatSeconds = 1e9;
double g_unitSum = 0.0, g_flatSum = 0.0;
long g_unitAllocations = 0, g_flatAllocations = 0;

// A camera 1200 above the floor's middle looking straight down (+y up on the screen), with a
// perspective of 60 degrees: the matrices a frame's rendering would have left on it.
class OverheadCamera : public SceneCamera
{
public:
    OverheadCamera(float x, float y, float height)
    {
        SetViewport(0, 0, VIEW_WIDTH, VIEW_HEIGHT);
        m_modelview.MakeTranslation(-x, -y, -height);
        const float f = 1.0f / std::tan(30.0f * DEG_TO_RADIANS);
        const float aspect = float(VIEW_WIDTH) / float(VIEW_HEIGHT);
        const float n = 10.0f, far = 10000.0f;
        Matrix4 p;
        for (float& e : p.m)
            e = 0.0f;
        p.m[0] = f / aspect;
        p.m[5] = f;
        p.m[10] = (far + n) / (n - far);
        p.m[11] = -1.0f;
        p.m[14] = 2.0f * far * n / (n - far);
        m_projection = p;
    }
};

struct World
{
    World()
    {
        auto creator = std::make_unique<PlatformCreator>();
        SPlatformDef floor;
        floor.width = floor.height = 40;
        floor.axis = 2;
        floor.passable = 1;
        floor.ceiling = 6;
        creator->platforms.push_back(floor);
        map = std::make_unique<CPlatformMng>(nullptr, std::move(creator));
        map->SetShapes(&shapes);
        map->ComputeAllFieldFlags();
        paths = std::make_unique<CPathMng>(nullptr, map.get());
        for (int i = 0; i < UNITS; ++i)
            soldiers.push_back(std::make_unique<CStratUnit>(1, 1, 0));
        units = std::make_unique<CUnitMng>(nullptr);
        units->SetMap(map.get(), paths.get());
        paths->SetUnits(units.get());
        units->GetSquads().push_back(SUnitSquad{0, true, false});
        for (int i = 0; i < UNITS; ++i) {
            CTactUnit* u = units->CreateUnit(soldiers[size_t(i)].get());
            u->actSquad = u->origSquad = 0;
            u->Place(SFieldId{0, 1 + 4 * (i % 10), 2 + 4 * (i / 10)}, 0);
            u->PlanFromNow();
            for (int r = 0; r < ROUNDS; ++r) {
                u->AppendMoveStep(12, u->GetLastPlannedField(), 2, 2, r == 0);
                u->AppendWait(6);
                u->AppendMoveStep(12, u->GetLastPlannedField(), 6, 2, false);
                u->AppendWait(6);
            }
            u->AppendIdle();
            // The player's squad sees its own soldiers.
            u->visibility.ResetTables();
        }
        // The scene the frame shows the units in, with the camera over the floor's middle.
        scene.CreateScene();
        const Vector3 middle = map->GetFieldPosition(SFieldId{0, 20, 20});
        camera = new OverheadCamera(middle.x, middle.y, middle.z + 1200.0f);
        scene.SetCamera(camera);
        // The flat copy: per unit and entry its start, length, action, the footprint point it
        // leaves and the way to the next one, the field's centre and the footprint's offset, the
        // facing and the height; per unit where its plan ends.
        for (int i = 0; i < UNITS; ++i) {
            CTactUnit* u = units->GetUnit(i);
            const CAtomicPlanQueue& plan = u->GetPlan();
            Flat f;
            for (int k = plan.Begin(); k < plan.Begin() + plan.Size(); ++k) {
                const CAtomicPlan* e = plan.At(k);
                f.start.push_back(e->timeStart);
                f.length.push_back(e->timeLength);
                f.action.push_back(e->action);
                Vector3 from = map->GetFieldPosition(e->field);
                const Vector3 offset = u->GetShapeOffset(e->shapeId, e->field);
                from.AddAssign(offset);
                Vector3 to = from;
                float angle = e->stance.dir >= 0 && e->stance.dir < 8 ? DIRECTION_ANGLES[e->stance.dir] : 0.0f;
                if (e->action == PA_MOVE) {
                    to = map->GetFieldPosition(e->targetField);
                    to.AddAssign(offset);
                    angle = float(std::atan2(to.x - from.x, -(to.y - from.y)) * 57.295826);
                }
                f.begin.push_back(from);
                f.move.push_back(Vector3(to.x - from.x, to.y - from.y, to.z - from.z));
                f.centre.push_back(map->GetFieldPosition(e->field));
                f.offset.push_back(offset);
                f.angle.push_back(angle);
                f.height.push_back(u->GetCharacter().GetEyeHeight(e->stance.stand));
            }
            f.end = u->GetPlannedWorldPosition();
            flat.push_back(std::move(f));
        }
        // The frame once before any timing: the markers and the body's planner are made at the
        // first frame a unit is shown in a scene.
        units->SetStandaloneTick(0);
        for (int i = 0; i < UNITS; ++i)
            units->GetUnit(i)->UpdateVisual(&scene);
    }
    struct Flat
    {
        std::vector<int32_t> start, length, action;
        std::vector<Vector3> begin, move, centre, offset;
        std::vector<float> angle, height;
        Vector3 end{0.0f, 0.0f, 0.0f};
    };
    CFootprintShapeList shapes;
    std::unique_ptr<CPlatformMng> map;
    std::unique_ptr<CPathMng> paths;
    std::vector<std::unique_ptr<CStratUnit>> soldiers;
    std::unique_ptr<CUnitMng> units;
    CSceneObject scene;
    OverheadCamera* camera = nullptr;   // the scene's
    std::vector<Flat> flat;
};

World& TheWorld()
{
    static World world;
    return world;
}

// What both loops leave of a frame, summed: the selection point, the marker's turn and place and the
// label's screen point.
double FrameSum(const Vector3& selection, const Matrix4& ring, int32_t labelX, int32_t labelY)
{
    return double(selection.x + selection.y) + double(ring.m[0] + ring.m[1] + ring.m[12] + ring.m[13]) +
           double(labelX + labelY);
}

void BM_UpdateVisual(benchmark::State& state)
{
    World& w = TheWorld();
    // The units in the manager's order, as its frame walks them.
    std::vector<CTactUnit*> units;
    for (int i = 0; i < UNITS; ++i)
        units.push_back(w.units->GetUnit(i));
    for (auto _ : state) {
        state.PauseTiming();
        // The plans run from the start again: the units stand where they started.
        for (int i = 0; i < UNITS; ++i) {
            CTactUnit* u = w.units->GetUnit(i);
            u->currentData->planIndex = u->GetPlan().Begin();
            u->currentData->field = u->GetPlan().At(u->GetPlan().Begin())->field;
            u->presentationMoveStart = -1;
        }
        state.ResumeTiming();
        double sum = 0.0;
        const long allocations = g_heapAllocations;
        g_heapCounting = true;
        const double start = ThreadSeconds();
        for (int t = 0; t < TICKS; ++t) {
            w.units->SetStandaloneTick(t);
            for (int i = 0; i < UNITS; ++i) {
                // The tick's own share: the running entry and the field move on (the same in
                // both loops).
                CTactUnit* u = w.units->GetUnit(i);
                const CAtomicPlan* e = u->GetCurrentEntry();
                if (e && e->timeLength != TICK_INFINITE && t >= e->timeStart + e->timeLength) {
                    if (e->action == PA_MOVE)
                        u->currentData->field = e->targetField;
                    ++u->currentData->planIndex;
                }
                if (const CAtomicPlan* running = u->GetCurrentEntry())
                    u->currentData->stance = running->stance;
            }
            for (int frame = 0; frame < FRAMES_PER_TICK; ++frame)
                for (CTactUnit* u : units) {
                    u->UpdateVisual(&w.scene);
                    sum += FrameSum(u->grData->selectionPos, u->selectionMarker->GetMatrix(), u->unitInfo.posx,
                                    u->unitInfo.posy);
                }
        }
        g_unitSeconds = std::min(g_unitSeconds, ThreadSeconds() - start);
        g_heapCounting = false;
        g_unitAllocations = std::max(g_unitAllocations, g_heapAllocations - allocations);
        g_unitSum = sum;
        benchmark::DoNotOptimize(sum);
    }
}

void BM_FlatFrames(benchmark::State& state)
{
    World& w = TheWorld();
    const Matrix4& modelview = w.camera->GetModelview();
    const Matrix4& projection = w.camera->GetProjection();
    const int* viewport = w.camera->GetViewport();
    std::vector<int> index(UNITS);
    std::vector<Vector3> selection(UNITS), model(UNITS);
    std::vector<Matrix4> ring(UNITS);
    struct Label
    {
        int32_t x = 0, y = 0;
        float depth = 0.0f;
        bool visible = false;
    };
    std::vector<Label> label(UNITS);
    for (auto _ : state) {
        std::fill(index.begin(), index.end(), 0);
        double sum = 0.0;
        const long allocations = g_heapAllocations;
        g_heapCounting = true;
        const double start = ThreadSeconds();
        for (int t = 0; t < TICKS; ++t) {
            for (int i = 0; i < UNITS; ++i) {
                const World::Flat& f = w.flat[size_t(i)];
                const size_t k = size_t(index[size_t(i)]);
                if (f.length[k] != TICK_INFINITE && t >= f.start[k] + f.length[k])
                    ++index[size_t(i)];
            }
            for (int frame = 0; frame < FRAMES_PER_TICK; ++frame)
                for (int i = 0; i < UNITS; ++i) {
                    const World::Flat& f = w.flat[size_t(i)];
                    const size_t k = size_t(index[size_t(i)]);
                    // The share of the running entry and the points.
                    float share = 0.0f;
                    if (f.length[k] > 0 && f.length[k] != TICK_INFINITE)
                        share = std::clamp(float(t - f.start[k]) / float(f.length[k]), 0.0f, 1.0f);
                    Vector3& s = selection[size_t(i)];
                    Vector3& p = model[size_t(i)];
                    if (f.action[k] == PA_MOVE) {
                        s = Vector3(f.begin[k].x + share * f.move[k].x, f.begin[k].y + share * f.move[k].y,
                                    f.begin[k].z + share * f.move[k].z);
                        p = s;   // the soldiers here are not humanoid: the model walks with the point
                    } else {
                        p = f.centre[k];
                        if (f.action[k] == PA_DYING)
                            p.z -= 50.0f * share;
                        s = Vector3(p.x + f.offset[k].x, p.y + f.offset[k].y, p.z + f.offset[k].z);
                    }
                    // The marker at the selection point turned to the facing.
                    const float turn = f.angle[k] * DEG_TO_RADIANS;
                    const float c = std::cos(turn), sn = std::sin(turn);
                    Matrix4& r = ring[size_t(i)];
                    r.m[0] = c;
                    r.m[1] = sn;
                    r.m[2] = r.m[3] = 0.0f;
                    r.m[4] = -sn;
                    r.m[5] = c;
                    r.m[6] = r.m[7] = 0.0f;
                    r.m[8] = r.m[9] = r.m[11] = 0.0f;
                    r.m[10] = 1.0f;
                    r.m[12] = s.x;
                    r.m[13] = s.y;
                    r.m[14] = s.z;
                    r.m[15] = 1.0f;
                    // The label 30 above the model's top, through the camera's matrices.
                    Vector4 v(p.x, p.y, p.z + f.height[k] + 30.0f, 1.0f);
                    modelview.Transform(v);
                    projection.Transform(v);
                    float x = 0.0f, y = 0.0f, depth = 0.0f;
                    if (v.z != 0.0f && v.w != 0.0f) {
                        const float wa = std::fabs(v.w);
                        x = float(viewport[2]) * 0.5f * (v.x / wa + 1.0f) + float(viewport[0]);
                        y = float(viewport[3]) * 0.5f * (v.y / wa + 1.0f) + float(viewport[1]);
                        depth = (v.z / wa + 1.0f) * 0.5f;
                    }
                    Label& l = label[size_t(i)];
                    l.x = int32_t(x);
                    l.y = int32_t(y);
                    l.depth = depth;
                    l.visible = depth >= 0.0f && depth <= 1.0f;
                    sum += FrameSum(s, r, l.x, l.y);
                }
        }
        g_flatSeconds = std::min(g_flatSeconds, ThreadSeconds() - start);
        g_heapCounting = false;
        g_flatAllocations = std::max(g_flatAllocations, g_heapAllocations - allocations);
        g_flatSum = sum;
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(model.data());
        benchmark::DoNotOptimize(label.data());
    }
}

void BM_Summary(benchmark::State& state)
{
    for (auto _ : state) {
    }
    // The count sees a block taken with new (olk's allocator takes it from malloc).
    const long before = g_heapAllocations;
    g_heapCounting = true;
    auto* probe = new int(1);
    g_heapCounting = false;
    benchmark::DoNotOptimize(probe);
    delete probe;
    if (g_heapAllocations == before) {
        state.SkipWithError("the allocations are not counted");
        return;
    }
    const double ratio = g_flatSeconds > 0.0 ? g_unitSeconds / g_flatSeconds : 0.0;
    const double frames = double(TICKS * FRAMES_PER_TICK);
    std::printf("UpdateVisual / flat frames: %.2f (goal 2); allocations per frame %.2f / %.2f (goal 0); "
                "sums %.1f / %.1f\n",
                ratio, double(g_unitAllocations) / frames, double(g_flatAllocations) / frames, g_unitSum, g_flatSum);
    if (std::fabs(g_unitSum - g_flatSum) > 1e-6 * std::fabs(g_flatSum) || g_flatSum == 0.0)
        state.SkipWithError("the units and the flat loop put the points elsewhere");
    else if (g_unitAllocations > 0)
        state.SkipWithError("the units' frames allocate");
}

}   // namespace

BENCHMARK(BM_UpdateVisual)->Unit(benchmark::kMicrosecond)->Iterations(5);
BENCHMARK(BM_FlatFrames)->Unit(benchmark::kMicrosecond)->Iterations(5);
BENCHMARK(BM_Summary)->Iterations(1);
