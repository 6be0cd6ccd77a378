// The line-of-sight grid's passes over a generated room of 100 x 100 fields with a pillar on every
// eighth field both ways, a viewer walking across it, against a plain breadth-first flood over the
// same cell array that asks the same visibility function of every cell it reaches.

#include "game/map/grids/CCellFogGrid.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <vector>

namespace {

constexpr int FIELDS = 100;
constexpr float SIDE = FIELDS * 50.0f;
constexpr float SIGHT = 1200.0f;

// Pillars are single fields at columns and rows 4, 12, 20 and so on to 92, which makes 12 x 12 =
// 144 of them.
bool IsPillar(int fx, int fy)
{
    return fx % 8 == 4 && fy % 8 == 4;
}

// The room's floor as one mesh of a vertex per field centre; pillars block segments.
class Room : public ICellFogScene
{
public:
    bool ProgramsAvailable() const override { return true; }
    bool GetBox(Vector3& lo, Vector3& hi) override
    {
        lo = Vector3(1.0f, 1.0f, 1.0f);
        hi = Vector3(SIDE - 1.0f, SIDE - 1.0f, 99.0f);
        return true;
    }
    int GetObjectCount() const override { return 1; }
    int GetMeshCount(int) const override { return 1; }
    int GetVertexCount(int, int) const override { return FIELDS * FIELDS; }
    bool GetVertex(int, int, int v, Vector3& p, Vector3& n) const override
    {
        // Vertices run row by row: v = 205 is column 5, row 2, so it lies at (275, 125).
        p = Vector3(float(v % FIELDS) * 50.0f + 25.0f, float(v / FIELDS) * 50.0f + 25.0f, 0.0f);
        n = Vector3(0.0f, 0.0f, 1.0f);
        return true;
    }
    // Sizes the value array as well as clearing it, so it has to run before WriteValue, which
    // indexes the array directly.
    void PrepareMesh(int, int) override { values.assign(FIELDS * FIELDS, 0.0f); }
    bool WriteValue(int, int, int v, float value) override
    {
        values[size_t(v)] = value;
        return true;
    }
    void UploadObject(int) override {}
    void DisableEffect() override {}
    bool SegmentHits(const Vector3& a, const Vector3& b) const override { return Blocked(a, b); }

    // Samples the segment in plan, heights ignored, at points no more than 25 units (half a field)
    // apart. The end points are left out: d = 100 gives 5 steps and samples at 20, 40, 60 and 80
    // units, and a segment under 25 units has no sample and is never blocked.
    static bool Blocked(const Vector3& a, const Vector3& b)
    {
        const float d = std::hypot(b.x - a.x, b.y - a.y);
        const int steps = int(d / 25.0f) + 1;
        for (int i = 1; i < steps; ++i) {
            const float t = float(i) / float(steps);
            const int fx = int((a.x + (b.x - a.x) * t) / 50.0f), fy = int((a.y + (b.y - a.y) * t) / 50.0f);
            if (IsPillar(fx, fy))
                return true;
        }
        return false;
    }
    std::vector<float> values;
};

// One viewer: seen within the sight unless a pillar stands between, partly seen in a fade ring.
class Viewer : public ICellFogViewers
{
public:
    void CollectViewers(int, std::vector<int>& ids) const override { ids.assign(1, 1); }
    bool GetEyePosition(int, Vector3& out) const override
    {
        out = eye;
        return true;
    }
    float GetPointVisibility(int, const Vector3& p) const override { return Sight(eye, p); }
    bool IsCacheChanged(int) const override { return changed; }
    void ClearCacheChanged(int) override { changed = false; }
    static float Sight(const Vector3& eye, const Vector3& p)
    {
        const float d = std::hypot(p.x - eye.x, p.y - eye.y);
        // The distance comes first because it is cheap: a point beyond 1,500 units is rejected
        // without taking samples along the segment.
        if (d > SIGHT * 1.25f || Room::Blocked(eye, Vector3(p.x, p.y, eye.z)))
            return 0.0f;
        return d <= SIGHT ? 1.0f : 0.5f;
    }
    Vector3 eye{500.0f, 2500.0f, 50.0f};
    bool changed = false;
};

void Walk(Viewer& viewer, int step)
{
    // x runs over columns 10 to 89 in 80 steps, then y shifts by 25, so the walk repeats after 320
    // steps. Only rows 50 and 51 are used, and 50 % 8 = 2 and 51 % 8 = 3, so the eye never stands
    // in a pillar.
    viewer.eye = Vector3(500.0f + float(step % 80) * 50.0f, 2500.0f + float((step / 80) % 4) * 25.0f, 50.0f);
    viewer.changed = true;
}

void GridPasses(benchmark::State& state)
{
    Room room;
    Viewer viewer;
    CCellFogGrid::ResetShared();
    CCellFogGrid grid;
    if (!grid.Build(&room, &viewer)) {
        state.SkipWithError("grid not built");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        Walk(viewer, ++step);
        // Update runs at least once, even if the queue is empty when the viewer has just moved;
        // the loop then drains the queue, so its cost falls in the same iteration.
        do
            grid.Update();
        while (grid.GetQueueLength() > 0);
        benchmark::DoNotOptimize(room.values.data());
    }
}
BENCHMARK(GridPasses)->Unit(benchmark::kMicrosecond);

void PlainFlood(benchmark::State& state)
{
    const int nx = FIELDS, ny = FIELDS;
    std::vector<uint8_t> states(size_t(nx * ny), 0);
    std::vector<uint8_t> seen(size_t(nx * ny), 0);
    std::vector<float> values(size_t(nx * ny), 0.0f);
    Viewer viewer;
    int step = 0;
    for (auto _ : state) {
        Walk(viewer, ++step);
        // Only the marks need clearing: the flood spreads through pillars and unseen cells alike,
        // so each round writes all 10,000 states and values anew.
        std::fill(seen.begin(), seen.end(), uint8_t(0));
        std::deque<int> queue;
        const int start = int(viewer.eye.x / 50.0f) + int(viewer.eye.y / 50.0f) * nx;
        queue.push_back(start);
        seen[size_t(start)] = 1;
        while (!queue.empty()) {
            const int c = queue.front();
            queue.pop_front();
            const Vector3 centre(float(c % nx) * 50.0f + 25.0f, float(c / nx) * 50.0f + 25.0f, 50.0f);
            const float f = Viewer::Sight(viewer.eye, centre);
            const uint8_t s = f >= 1.0f ? 2 : f > 0.0f ? 1 : 0;
            states[size_t(c)] = s;
            values[size_t(c)] = s == 2 ? 1.0f : s == 1 ? 0.5f : 0.0f;
            const int x = c % nx, y = c / nx;
            // The column is tested, not just the index: from c = 99, c + 1 would be the first cell
            // of the next row.
            const int next[4] = {x + 1 < nx ? c + 1 : -1, x > 0 ? c - 1 : -1, y + 1 < ny ? c + nx : -1,
                                 y > 0 ? c - nx : -1};
            for (int n : next)
                if (n >= 0 && !seen[size_t(n)]) {
                    // Marked when queued, not when taken out, so that a cell reached from several
                    // sides is queued once.
                    seen[size_t(n)] = 1;
                    queue.push_back(n);
                }
        }
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(PlainFlood)->Unit(benchmark::kMicrosecond);

} // namespace
