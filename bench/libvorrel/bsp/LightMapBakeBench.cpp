// Lightmap bakes of generated rooms.
//
// A room of n x n cells (n = 1, 2, 4, 8) holds one box per cell: 1, 4, 16 or 64 boxes. Every floor
// tile, ceiling tile, wall tile and box is a mesh of its own handed to the calculator with AddMesh
// and prepared with Calculate at quality 1. Two omni lights under the ceiling, both casting shadows
// and reaching the whole room, light it. The CPU bake traces its shadow rays against the triangles
// that BSP volume queries gather: the room's triangles are built into a tree and each one is kept as
// a surface at the deepest node whose cell holds all its corners.
//
// BM_LightMapCpuBake times the CPU bake of each room; its texels are those of the lit face groups.
// On the 16-box room BM_LightMapGpuBake bakes the same scene and profile on the GPU of a hidden
// window's GL context (Mesa's software rasteriser where the machine has no other). BM_LightMapSummary
// (run last) prints one line per room with its triangle count and time per texel, the time per texel
// of 64 boxes against 1 box, and the GPU / CPU ratio: medians over --benchmark_repetitions.

#include "bench/support/GeneratedRoom.h"
#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/bsp/LightMapBase.h"
#include "libvorrel/core/GLExtensions.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/render/texanim/TexAnimManager.h"
#include "olk/CVirtualFileSystem.h"
#include "platform/PlatGL.h"
#include "platform/PlatWindow.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr float CELL = 400.0f;     // world units per cell
constexpr float HEIGHT = 300.0f;
constexpr int QUALITY = 1;          // density 6, supersample 3, 512 x 512 pages
constexpr int COLOR_MODE = 3;
constexpr int GPU_ROOM_BOXES = 16;

// Flat-shaded triangles of one mesh: three corners each.
using Triangles = bench::TriangleSoup;

Vector3 FaceNormal(const Vector3& a, const Vector3& b, const Vector3& c)
{
    Vector3 e1(b.x - a.x, b.y - a.y, b.z - a.z), e2(c.x - a.x, c.y - a.y, c.z - a.z), n;
    e1.Cross(e2, n);
    n.Normalize();
    return n;
}

// The meshes of a room of n x n cells: floor and ceiling tiles, wall tiles along the border and a
// box in every cell whose size and place follow from the cell, so every room is the same each run.
std::vector<Triangles> MakeRoom(int n)
{
    std::vector<Triangles> meshes;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const float x0 = CELL * float(i), y0 = CELL * float(j), x1 = x0 + CELL, y1 = y0 + CELL;
            Triangles floor, ceiling;
            floor.Quad(Vector3(x0, y0, 0), Vector3(x1, y0, 0), Vector3(x1, y1, 0), Vector3(x0, y1, 0));
            ceiling.Quad(Vector3(x0, y0, HEIGHT), Vector3(x0, y1, HEIGHT), Vector3(x1, y1, HEIGHT),
                         Vector3(x1, y0, HEIGHT));
            meshes.push_back(std::move(floor));
            meshes.push_back(std::move(ceiling));
            const int k = i * 7 + j * 13;
            const float half = 30.0f + float(k % 5) * 12.0f;
            const float cx = x0 + CELL * (0.35f + 0.06f * float(k % 4));
            const float cy = y0 + CELL * (0.35f + 0.06f * float((k / 4) % 4));
            Triangles box;
            box.Box(Vector3(cx - half, cy - half, 0), Vector3(cx + half, cy + half, 50.0f + float(k % 6) * 30.0f));
            meshes.push_back(std::move(box));
        }
    const float w = CELL * float(n);
    for (int i = 0; i < n; ++i) {
        const float a = CELL * float(i), b = a + CELL;
        Triangles south, north, west, east;
        south.Quad(Vector3(a, 0, 0), Vector3(a, 0, HEIGHT), Vector3(b, 0, HEIGHT), Vector3(b, 0, 0));
        north.Quad(Vector3(a, w, 0), Vector3(b, w, 0), Vector3(b, w, HEIGHT), Vector3(a, w, HEIGHT));
        west.Quad(Vector3(0, a, 0), Vector3(0, b, 0), Vector3(0, b, HEIGHT), Vector3(0, a, HEIGHT));
        east.Quad(Vector3(w, a, 0), Vector3(w, a, HEIGHT), Vector3(w, b, HEIGHT), Vector3(w, b, 0));
        for (Triangles* wall : {&south, &north, &west, &east})
            meshes.push_back(std::move(*wall));
    }
    return meshes;
}

// A mesh of the manager (position, texture coordinates, normal), one triangle list; the reference
// is handed on to the calculator.
MeshBase* MakeMesh(MeshManager& manager, const Triangles& triangles)
{
    MeshBase* mesh = manager.CreateMesh(0, 0);
    const int layout[VC_COUNT] = {3, 2, 3, 0, 0, 0, 0};
    mesh->SetVertexType(layout);
    mesh->ReserveVertices(int(triangles.corners.size()));
    mesh->ReserveGroups(1);
    for (size_t t = 0; t < triangles.corners.size(); t += 3) {
        const Vector3 n = FaceNormal(triangles.corners[t], triangles.corners[t + 1], triangles.corners[t + 2]);
        for (size_t c = 0; c < 3; ++c) {
            const Vector3& p = triangles.corners[t + c];
            const float v[8] = {p.x, p.y, p.z, 0.0f, 0.0f, n.x, n.y, n.z};
            mesh->AddVertex(v);
        }
    }
    PrimitiveGroup group;
    group.type = PT_LIST;
    group.Resize(int(triangles.corners.size()));
    for (int i = 0; i < int(triangles.corners.size()); ++i)
        group.SetIndex(i, uint32_t(i));
    mesh->SetGroupMove(group, 0);
    return mesh;
}

// The shadow casters of the CPU trace: every triangle of the room in one optimized mesh, and a
// tree built from them whose nodes keep each triangle where its corners stop lying on one side.
struct ShadowScene
{
    BSPTree tree;
    MeshBase mesh;
    std::vector<OptimizedMeshEntry> meshes;

    explicit ShadowScene(const std::vector<Triangles>& room)
    {
        const int layout[VC_COUNT] = {3, 0, 0, 0, 0, 0, 0};
        mesh.SetVertexType(layout);
        std::vector<Vector3> corners;
        for (const Triangles& part : room)
            corners.insert(corners.end(), part.corners.begin(), part.corners.end());
        for (const Vector3& c : corners) {
            const float v[3] = {c.x, c.y, c.z};
            mesh.AppendVertex(v);
        }
        PrimitiveGroup group;
        group.type = PT_LIST;
        group.indexSize = 2;
        group.Resize(int(corners.size()));
        for (int i = 0; i < int(corners.size()); ++i)
            group.SetIndex(i, uint32_t(i));
        mesh.SetGroupMove(group, 0);

        std::vector<BSPBuildPolygon> list = bench::BuildPolygonList(tree, corners);
        tree.BuildFromPolygons(list.data(), int(list.size()), 0);
        for (size_t i = 0; i < corners.size(); i += 3)
            Place(&corners[i], uint32_t(i));
        OptimizedMeshEntry entry;
        entry.mesh = &mesh;
        meshes.push_back(std::move(entry));
    }

    void Place(const Vector3* corners, uint32_t firstIndex)
    {
        BSPNode* node = tree.root.get();
        while (node && !node->IsLeaf()) {
            const BSPPlane& plane = tree.GetPlane(uint32_t(node->plane));
            bool front = false, back = false;
            for (int k = 0; k < 3; ++k) {
                const float s = plane.normal.Dot(corners[k]) + plane.d;
                front = front || s > BSP_PLANE_EPSILON;
                back = back || s < -BSP_PLANE_EPSILON;
            }
            if (front == back)   // across the plane or in it: every walk reaching it passes here
                break;
            node = node->children[front ? 0 : 1].get();
        }
        if (!node)
            return;
        BSPSurface surface;
        surface.mesh = 0;
        surface.firstIndex = firstIndex;
        surface.indexCount = 3;
        node->surfaces.push_back(std::move(surface));
    }
};

LightmapLight* ShadowedOmni(float x, float y, float z, float reach)
{
    auto* light = new LightmapLight;
    light->position[0] = x;
    light->position[1] = y;
    light->position[2] = z;
    light->color[0] = 0.6f;
    light->color[1] = 0.55f;
    light->color[2] = 0.5f;
    light->fullRadius = 0.25f * reach;
    light->endRadius = reach;
    light->kind = LightmapLight::KIND_OMNI;
    light->shadows = 1;
    return light;
}

// The managers the calculator draws its meshes and materials from.
struct Managers
{
    explicit Managers(const GLExtensions* extensions) { textures.Init(extensions, 1); }

    void Install()
    {
        SceneResources resources;
        resources.programs = &programs;
        resources.materials = &materials;
        resources.meshes = &meshes;
        SceneResources::Install(&resources);
    }

    TextureManager textures{false, false, 1};
    TexAnimManager animations{&textures};
    ProgramManager programs;
    MaterialManager materials{&animations, &programs};
    MeshManager meshes;
};

// A room prepared and lit: the calculator, its shadow scene and the texel count of its groups.
struct Room
{
    Room(int boxes, bool gpu, Managers& managers_) : managers(managers_)
    {
        int n = 1;
        while (n * n < boxes)
            ++n;
        const std::vector<Triangles> meshes = MakeRoom(n);
        for (const Triangles& mesh : meshes)
            triangles += int(mesh.corners.size() / 3);
        shadows = std::make_unique<ShadowScene>(meshes);

        managers.Install();   // the calculator registers its effects (GPU) and keeps its meshes there
        Material stone(&managers.textures);
        stone.name = "stone";
        const int material = managers.materials.CreateMaterial(stone, true);

        calc = std::make_unique<LightMapBase>(100.0f, QUALITY, COLOR_MODE, 0, 0, 0, uint8_t(gpu ? 0 : 1));
        for (size_t m = 0; m < meshes.size(); ++m)
            calc->AddMesh(MakeMesh(managers.meshes, meshes[m]), olk::CAString("part"), int(m), material, nullptr, 0,
                          0);
        calc->SelectProfile("day");
        calc->Calculate("room", 1, 1, 0, 0);
        calc->shadowTrees.push_back(&shadows->tree);
        calc->occluderMeshes = &shadows->meshes;
        const float w = CELL * float(n);
        const float reach = 1.5f * std::sqrt(2.0f * w * w + HEIGHT * HEIGHT);
        calc->AddLight(ShadowedOmni(0.3f * w, 0.35f * w, 0.9f * HEIGHT, reach), 0);
        calc->AddLight(ShadowedOmni(0.7f * w, 0.6f * w, 0.85f * HEIGHT, reach), 0);
        const int ss = calc->supersample;
        for (const auto& group : calc->groups)
            if (group->planar)
                texels += int64_t(group->width / ss) * int64_t(group->height / ss);
        // One bake before the timed ones: buffers allocated, and the GPU's programs compiled.
        if (gpu)
            calc->Bake(0, nullptr, nullptr, nullptr, nullptr);
        else
            calc->BakeCpu();
        SceneResources::Install(nullptr);
    }

    Managers& managers;
    std::unique_ptr<ShadowScene> shadows;
    std::unique_ptr<LightMapBase> calc;
    int triangles = 0;
    int64_t texels = 0;
};

// One hidden window with a GL context and its extension record, made once for the whole run;
// without a display SDL's offscreen driver is asked for.
GLExtensions* Context()
{
    static GLExtensions* extensions = []() -> GLExtensions* {
        if (!std::getenv("DISPLAY"))
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (!plat::Startup(plat::Backend::Sdl))
            return nullptr;
        plat::WindowDesc desc;
        desc.title = "lightmap bench";
        desc.width = 16;
        desc.height = 16;
        desc.openGL = true;
        desc.proc = plat::DefWindowProc;
        plat::WindowHandle window = plat::CreateWindow(desc);
        plat::GLContext context = window ? plat::CreateGLContext(window) : nullptr;
        if (!context || !plat::MakeCurrent(window, context))
            return nullptr;
        auto* made = new GLExtensions;
        made->Init();
        for (const char* name : GLExtensions::NAMES)
            made->HasExtension(name);
        return made;
    }();
    return extensions;
}

// Rooms are made at their first use and kept to the end of the program, the GPU room too: its objects
// live in the GL context, which is never torn down.
Room& CpuRoom(int boxes)
{
    static auto* rooms = new std::map<int, Room*>;
    static Managers* managers = new Managers(nullptr);
    Room*& room = (*rooms)[boxes];
    if (!room)
        room = new Room(boxes, false, *managers);
    return *room;
}

std::map<int, std::vector<double>> g_cpuNsPerTexel;   // per box count, one entry per run
std::vector<double> g_cpuSeconds16;
std::vector<double> g_gpuSeconds16;
std::map<int, std::pair<int, int64_t>> g_sizes;        // triangles, texels

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : 0.5 * (values[mid - 1] + values[mid]);
}

// Runs bake once per iteration; the seconds per bake.
template <typename Bake>
double TimeBakes(benchmark::State& state, Bake bake)
{
    double seconds = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        bake();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    return seconds / double(state.iterations());
}

void BM_LightMapCpuBake(benchmark::State& state)
{
    const int boxes = int(state.range(0));
    Room& room = CpuRoom(boxes);
    room.managers.Install();
    const double seconds = TimeBakes(state, [&] { room.calc->BakeCpu(); });
    SceneResources::Install(nullptr);
    const double ns = seconds * 1e9 / double(room.texels);
    g_cpuNsPerTexel[boxes].push_back(ns);
    g_sizes[boxes] = {room.triangles, room.texels};
    if (boxes == GPU_ROOM_BOXES)
        g_cpuSeconds16.push_back(seconds);
    state.counters["triangles"] = room.triangles;
    state.counters["texels"] = double(room.texels);
    state.counters["ns_per_texel"] = ns;
}

void BM_LightMapGpuBake(benchmark::State& state)
{
    GLExtensions* extensions = Context();
    if (!extensions) {
        state.SkipWithError("no GL context");
        return;
    }
    static Room* room = [extensions] {
        // The bake's shaders are read from the game's data sources.
        std::filesystem::current_path(TESSARINE_DATA_DIR);
        static olk::CVirtualFileSystem fs;
        auto* managers = new Managers(extensions);
        managers->programs.SetFileSystem(&fs);
        managers->programs.SetEnabledKinds(extensions, false, false, true, true);
        return new Room(GPU_ROOM_BOXES, true, *managers);
    }();
    room->managers.Install();
    const double seconds = TimeBakes(state, [&] { room->calc->Bake(0, nullptr, nullptr, nullptr, nullptr); });
    SceneResources::Install(nullptr);
    g_gpuSeconds16.push_back(seconds);
    state.counters["texels"] = double(room->texels);
    state.counters["ns_per_texel"] = seconds * 1e9 / double(room->texels);
}

void BM_LightMapSummary(benchmark::State& state)
{
    for (auto _ : state) {
    }
    std::printf("\nCPU bake, two shadowed omni lights, quality %d:\n", QUALITY);
    for (const auto& [boxes, runs] : g_cpuNsPerTexel)
        std::printf("  %2d box%s: %5d triangles, %7lld texels, %8.1f ns per texel\n", boxes,
                    boxes == 1 ? "  " : "es", g_sizes[boxes].first, static_cast<long long>(g_sizes[boxes].second),
                    Median(runs));
    const double first = Median(g_cpuNsPerTexel[1]);
    const double last = Median(g_cpuNsPerTexel[64]);
    if (first > 0.0 && last > 0.0)
        std::printf("  64 boxes / 1 box: %.2fx per texel (goal 4x)\n", last / first);
    const double cpu = Median(g_cpuSeconds16);
    const double gpu = Median(g_gpuSeconds16);
    if (gpu == 0.0)
        std::printf("GPU bake: not run (no GL context)\n");
    else if (cpu > 0.0)
        std::printf("%d-box room: GPU bake %.1f ms, CPU bake %.1f ms, GPU / CPU %.2f\n", GPU_ROOM_BOXES, gpu * 1e3,
                    cpu * 1e3, gpu / cpu);
    std::fflush(stdout);
}

}  // namespace

// Fixed iteration counts: every call of a benchmark is one measured run for the summary's medians.
BENCHMARK(BM_LightMapCpuBake)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LightMapGpuBake)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LightMapSummary)->Iterations(1)->Repetitions(1);
