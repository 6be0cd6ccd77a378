// A frame of the largest shipped tactical map: every phase the mission templates name is generated
// from the packed game data (seed 5, the chosen variants' models loaded by the real model manager),
// the one with the most model leaves is kept and drawn through UScene, seen through the shipped test
// camera, beside a plain loop that draws the same visible meshes, sorted by material so that each
// material is set once, with the same matrices, in the same run. The "ratio" counter is the median
// scene frame / the median plain frame (goal 1.5 or less); "leaves" and "materials" tell the size of
// the frame.
//
// Runs on a real Mesa context (a hidden SDL window; the offscreen driver without a display) over
// GameData.vfs of the build's run folder.

#include "game/map/generator/CSceneGenerator.h"
#include "libvorrel/core/GLExtensions.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/CFatVirtualFileSystem.h"
#include "platform/PlatGL.h"
#include "platform/PlatWindow.h"
#include "tests/data/MapTestSupport.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tools/mapgen/TacticalWorld.h"

#include <benchmark/benchmark.h>
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int VIEW = 512;
constexpr int SEED = 5;
constexpr double ALLOWED = 1.5;

bool MakeContext()
{
    static bool made = [] {
        if (!std::getenv("DISPLAY"))
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (!plat::Startup(plat::Backend::Sdl))
            return false;
        plat::WindowDesc desc;
        desc.title = "phase frame bench";
        desc.width = VIEW;
        desc.height = VIEW;
        desc.openGL = true;
        desc.proc = plat::DefWindowProc;
        plat::WindowHandle window = plat::CreateWindow(desc);
        plat::GLContext context = window ? plat::CreateGLContext(window) : nullptr;
        return context && plat::MakeCurrent(window, context);
    }();
    return made;
}

int CountLeaves(SceneNode* root)
{
    int leaves = 0;
    root->Walk(&leaves,
               [](void* argument, SceneNode* node) {
                   if (node->IsModelLeaf())
                       ++*static_cast<int*>(argument);
                   return true;
               },
               true);
    return leaves;
}

// One generated phase drawn into a scene of its own.
struct Phase
{
    std::unique_ptr<CSceneGenerator> generator;
    std::unique_ptr<UScene> scene;
    SceneCamera* camera = nullptr;

    bool Make(const std::string& path)
    {
        CSceneGenerator::FreeRandomState();
        maptestdata::Seed seed(SEED);
        generator = std::make_unique<CSceneGenerator>();
        if (generator->ReadComponentsConfig(path.c_str(), 0, false) != 0)
            return false;
        generator->ApplyVariantString(generator->MakeVariantString());
        if (!generator->GetSelectedRoot())
            return false;
        scene = std::make_unique<UScene>();
        maptestdata::PlaceNodes(*scene, generator->GetSelectedRoot(), scene->GetSceneRoot(), Vector3(0, 0, 0), 0,
                                true);
        scene->GetSceneRoot()->UpdateMatrices();
        camera = new SceneCamera;
        camera->SetViewport(0, 0, VIEW, VIEW);
        if (camera->LoadFromFile("Tactical/Configs/Cameras/TestCamera.txt") != 0) {
            delete camera;
            camera = nullptr;
            return false;
        }
        camera->SetClipRange(100.0, 50000.0);
        scene->SetActiveCamera(scene->AddCamera(camera, nullptr));
        return true;
    }

    void Release()
    {
        scene.reset();
        generator.reset();
        camera = nullptr;
    }

    void DrawScene()
    {
        camera->SetChanged(true);   // a moving camera: every node is tested again
        scene->RenderScene();
    }

    // The leaves the scene found visible in view 0, sorted by material.
    std::vector<SceneModelLeaf*> VisibleLeaves() const
    {
        std::vector<SceneModelLeaf*> leaves;
        scene->GetSceneRoot()->Walk(&leaves,
                                    [](void* argument, SceneNode* node) {
                                        if (node->IsModelLeaf() && (node->GetVisibilityMask() & 1u))
                                            static_cast<std::vector<SceneModelLeaf*>*>(argument)->push_back(
                                                static_cast<SceneModelLeaf*>(node));
                                        return true;
                                    },
                                    true);
        std::stable_sort(leaves.begin(), leaves.end(), [](const SceneModelLeaf* a, const SceneModelLeaf* b) {
            return a->GetMaterialSource() != b->GetMaterialSource()
                       ? a->GetMaterialSource() < b->GetMaterialSource()
                       : a->GetMaterialId() < b->GetMaterialId();
        });
        return leaves;
    }

    void DrawPlain(const std::vector<SceneModelLeaf*>& leaves)
    {
        camera->Apply();
        for (SceneModelLeaf* leaf : leaves) {
            MaterialSource* source = leaf->GetMaterialSource();
            if (!source || !leaf->GetMesh())
                continue;
            glPushMatrix();
            glMultMatrixf(leaf->GetWorldMatrix()->m);
            leaf->GetMesh()->Draw(source, 0, leaf->GetMaterialId(), 1);
            glPopMatrix();
        }
    }
};

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

void BM_LargestPhaseAgainstPlainLoop(benchmark::State& state)
{
    if (!MakeContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    GLExtensions extensions;
    extensions.Init();
    SceneWorld world(&extensions);
    world.arrays.SetModeFromExtensionString(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), false);
    olk::CFatVirtualFileSystem pack((std::string(TESSARINE_RUN_DIR) + "/GameData.vfs").c_str(), olk::VFS_READ);
    if (!pack.IsValid()) {
        state.SkipWithError("no GameData.vfs in the run folder");
        return;
    }
    olk::CFatVirtualFileSystem* previous = olk::g_vfs;
    olk::g_vfs = &pack;

    // The largest phase: the one of the most model leaves.
    std::string largest;
    int most = -1;
    std::set<std::string> seen;
    for (const mapgen::PhaseInfo& info : mapgen::Phases()) {
        if (!seen.insert(info.layout).second)
            continue;
        Phase phase;
        if (!phase.Make(info.layout))
            continue;
        const int leaves = CountLeaves(phase.scene->GetSceneRoot());
        if (leaves > most) {
            most = leaves;
            largest = info.layout;
        }
        phase.Release();
    }
    Phase phase;
    if (largest.empty() || !phase.Make(largest)) {
        olk::g_vfs = previous;
        state.SkipWithError("no shipped phase generates");
        return;
    }
    phase.DrawScene();
    const std::vector<SceneModelLeaf*> leaves = phase.VisibleLeaves();
    std::set<std::pair<const void*, int>> materials;
    for (const SceneModelLeaf* leaf : leaves)
        materials.insert({leaf->GetMaterialSource(), leaf->GetMaterialId()});

    // Each frame's two times are kept: on a shared machine a sum takes every stall of the other
    // programs into the ratio, the medians of the two sides do not.
    std::vector<double> sceneTimes;
    std::vector<double> plainTimes;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        phase.DrawScene();
        glFinish();
        const auto t1 = std::chrono::steady_clock::now();
        phase.DrawPlain(leaves);
        glFinish();
        const auto t2 = std::chrono::steady_clock::now();
        sceneTimes.push_back(Seconds(t1 - t0));
        plainTimes.push_back(Seconds(t2 - t1));
    }
    const double sceneTime = Median(sceneTimes);
    const double plainTime = Median(plainTimes);
    const double ratio = plainTime > 0.0 ? sceneTime / plainTime : 0.0;
    state.SetLabel(largest);
    state.counters["leaves"] = double(leaves.size());
    state.counters["materials"] = double(materials.size());
    state.counters["scene_ms"] = sceneTime * 1e3;
    state.counters["plain_ms"] = plainTime * 1e3;
    state.counters["ratio"] = ratio;
    std::printf("%s: %zu visible leaves of %d, %zu materials, median frame %.4f ms against %.4f ms, ratio %.3f "
                "(goal %.1f or less)%s\n",
                largest.c_str(), leaves.size(), most, materials.size(), sceneTime * 1e3, plainTime * 1e3, ratio,
                ALLOWED, ratio <= ALLOWED ? "" : ": OVER");
    phase.Release();
    olk::g_vfs = previous;
}
BENCHMARK(BM_LargestPhaseAgainstPlainLoop)->Unit(benchmark::kMillisecond)->Iterations(1000);

}   // namespace
