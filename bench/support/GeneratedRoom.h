// Shared pieces of the benches that measure queries over generated geometry: triangle lists built
// from quads and boxes, the seeded closed room of 20,000 triangles, the plane list a BSP tree is
// built from, and the timing of a pass of queries.
#pragma once

#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/math/Vector3.h"
#include "olk/Random.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace bench {

// A value from lo to hi drawn from the seeded generator.
inline float RandomIn(float lo, float hi)
{
    return lo + (hi - lo) * float(olk::Rand()) / float(olk::RAND_MAX_VALUE);
}

// Flat triangles, three corners each.
struct TriangleSoup
{
    std::vector<Vector3> corners;

    void AddTriangle(const Vector3& a, const Vector3& b, const Vector3& c) { corners.insert(corners.end(), {a, b, c}); }

    // A quad a b c d, counter-clockwise seen from the side it faces.
    void Quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d)
    {
        corners.insert(corners.end(), {a, b, c, a, c, d});
    }

    // An axis-aligned box from lo to hi, every face looking out.
    void Box(const Vector3& lo, const Vector3& hi)
    {
        const Vector3 c[8] = {Vector3(lo.x, lo.y, lo.z), Vector3(hi.x, lo.y, lo.z), Vector3(hi.x, hi.y, lo.z),
                              Vector3(lo.x, hi.y, lo.z), Vector3(lo.x, lo.y, hi.z), Vector3(hi.x, lo.y, hi.z),
                              Vector3(hi.x, hi.y, hi.z), Vector3(lo.x, hi.y, hi.z)};
        const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
        for (const auto& f : faces)
            Quad(c[f[0]], c[f[1]], c[f[2]], c[f[3]]);
    }
};

// A closed room of 20,000 triangles, the same each run: tiled floor, ceiling and walls facing inwards,
// boxes standing on the floor and pillars from floor to ceiling, all facing into the air. Building it
// seeds the generator, so what a bench draws from it afterwards is the same each run too.
struct GeneratedRoom : TriangleSoup
{
    static constexpr int TRIANGLE_COUNT = 20000;
    static constexpr uint32_t SEED = 20261214;
    // The room spans x and y -500..500 and z 0..200.
    static constexpr float HALF_WIDTH = 500.0f;
    static constexpr float HEIGHT = 200.0f;
    // Tiles of the shell: floor and ceiling 40 x 40 quads, each wall 40 x 20 quads (12,800 triangles).
    static constexpr int FLOOR_TILES = 40;
    static constexpr int WALL_TILES_UP = 20;
    // Boxes of 12 triangles and octagonal pillars of 28 fill the remaining 7,200.
    static constexpr int BOX_COUNT = 460;
    static constexpr int PILLAR_COUNT = 60;
    static constexpr int PILLAR_SIDES = 8;
    static constexpr int SLOTS_PER_ROW = 23;   // 529 floor slots, one object each

    GeneratedRoom()
    {
        olk::SRand(SEED);
        Shell();
        Objects();
    }

private:
    // A tiled rectangle origin + i * u + j * v facing along u x v.
    void Tiles(const Vector3& origin, const Vector3& u, const Vector3& v, int nu, int nv)
    {
        auto at = [&](int i, int j) {
            return Vector3(origin.x + u.x * float(i) + v.x * float(j), origin.y + u.y * float(i) + v.y * float(j),
                           origin.z + u.z * float(i) + v.z * float(j));
        };
        for (int i = 0; i < nu; ++i)
            for (int j = 0; j < nv; ++j)
                Quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    }

    void Shell()
    {
        const float w = HALF_WIDTH;
        const float step = 2.0f * w / float(FLOOR_TILES);
        const float up = HEIGHT / float(WALL_TILES_UP);
        // Floor facing up, ceiling facing down.
        Tiles(Vector3(-w, -w, 0), Vector3(step, 0, 0), Vector3(0, step, 0), FLOOR_TILES, FLOOR_TILES);
        Tiles(Vector3(-w, -w, HEIGHT), Vector3(0, step, 0), Vector3(step, 0, 0), FLOOR_TILES, FLOOR_TILES);
        // Walls facing into the room.
        Tiles(Vector3(-w, -w, 0), Vector3(0, step, 0), Vector3(0, 0, up), FLOOR_TILES, WALL_TILES_UP);
        Tiles(Vector3(w, -w, 0), Vector3(0, 0, up), Vector3(0, step, 0), WALL_TILES_UP, FLOOR_TILES);
        Tiles(Vector3(-w, -w, 0), Vector3(0, 0, up), Vector3(step, 0, 0), WALL_TILES_UP, FLOOR_TILES);
        Tiles(Vector3(-w, w, 0), Vector3(step, 0, 0), Vector3(0, 0, up), FLOOR_TILES, WALL_TILES_UP);
    }

    void Pillar(float cx, float cy, float radius)
    {
        Vector3 bottom[PILLAR_SIDES];
        Vector3 top[PILLAR_SIDES];
        for (int i = 0; i < PILLAR_SIDES; ++i) {
            const float angle = 6.2831853f * float(i) / float(PILLAR_SIDES);
            const float x = cx + radius * std::cos(angle);
            const float y = cy + radius * std::sin(angle);
            bottom[i] = Vector3(x, y, 0.0f);
            top[i] = Vector3(x, y, HEIGHT);
        }
        for (int i = 0; i < PILLAR_SIDES; ++i) {
            const int n = (i + 1) % PILLAR_SIDES;
            Quad(bottom[i], bottom[n], top[n], top[i]);
        }
        for (int i = 1; i + 1 < PILLAR_SIDES; ++i) {
            AddTriangle(bottom[0], bottom[i + 1], bottom[i]);
            AddTriangle(top[0], top[i], top[i + 1]);
        }
    }

    // Boxes and pillars on distinct floor slots, in an order shuffled by the seeded generator.
    void Objects()
    {
        std::vector<int> slots(SLOTS_PER_ROW * SLOTS_PER_ROW);
        for (size_t i = 0; i < slots.size(); ++i)
            slots[i] = int(i);
        for (size_t i = slots.size() - 1; i > 0; --i)
            std::swap(slots[i], slots[size_t(olk::Rand()) % (i + 1)]);
        const float slot = 2.0f * HALF_WIDTH / float(SLOTS_PER_ROW);
        for (int k = 0; k < BOX_COUNT + PILLAR_COUNT; ++k) {
            const float x0 = -HALF_WIDTH + slot * float(slots[size_t(k)] % SLOTS_PER_ROW);
            const float y0 = -HALF_WIDTH + slot * float(slots[size_t(k)] / SLOTS_PER_ROW);
            const float half = RandomIn(4.0f, 16.0f);
            const float cx = RandomIn(x0 + half + 2.0f, x0 + slot - half - 2.0f);
            const float cy = RandomIn(y0 + half + 2.0f, y0 + slot - half - 2.0f);
            if (k < BOX_COUNT)
                Box(Vector3(cx - half, cy - half, 0.0f), Vector3(cx + half, cy + half, RandomIn(5.0f, 80.0f)));
            else
                Pillar(cx, cy, half);
        }
    }
};

static_assert(2 * 2 * GeneratedRoom::FLOOR_TILES * GeneratedRoom::FLOOR_TILES +
                      4 * 2 * GeneratedRoom::FLOOR_TILES * GeneratedRoom::WALL_TILES_UP +
                      12 * GeneratedRoom::BOX_COUNT +
                      (2 * GeneratedRoom::PILLAR_SIDES + 2 * (GeneratedRoom::PILLAR_SIDES - 2)) *
                          GeneratedRoom::PILLAR_COUNT ==
                  GeneratedRoom::TRIANGLE_COUNT);
static_assert(GeneratedRoom::BOX_COUNT + GeneratedRoom::PILLAR_COUNT <=
              GeneratedRoom::SLOTS_PER_ROW * GeneratedRoom::SLOTS_PER_ROW);

// The build list of a tree from triangles (three corners each), their planes entered in the tree.
inline std::vector<BSPBuildPolygon> BuildPolygonList(BSPTree& tree, const std::vector<Vector3>& corners)
{
    tree.RebuildPlaneHash();
    std::vector<BSPBuildPolygon> list;
    list.reserve(corners.size() / 3);
    for (size_t i = 0; i < corners.size(); i += 3) {
        Vector3 normal;
        float d;
        BSPTree::PlaneOfTriangle(corners[i], corners[i + 1], corners[i + 2], normal, d);
        int32_t ref = tree.LookUpPlane(normal, d);
        if (ref == -1)
            ref = tree.FindOrAddPlane(normal, d);
        list.push_back(BSPBuildPolygon{uint32_t(ref), {corners[i], corners[i + 1], corners[i + 2]}});
    }
    return list;
}

// Runs pass() once per iteration, each pass answering queryCount queries, and returns the time per
// query in nanoseconds (also the counter "ns_per_query").
template <typename Pass>
double TimeQueries(benchmark::State& state, int queryCount, Pass pass)
{
    double seconds = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        pass();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const double ns = seconds * 1e9 / (double(state.iterations()) * queryCount);
    state.SetItemsProcessed(int64_t(state.iterations()) * queryCount);
    state.counters["ns_per_query"] = ns;
    return ns;
}

}   // namespace bench
