// The CPU side of drawing a scene: 1,000 model nodes of four meshes and three materials each, about
// half of them in view, culled and drawn per frame through UScene, beside a plain loop that does the
// same work over a flat array of the 4,000 meshes: each one's box tested against the camera's
// frustum taken that frame, and the ones in view drawn with the same materials and matrices; both
// into a 16 x 16 viewport so that the processor's share dominates. The "ratio" counter is scene
// time / plain time (goal 1.1 or less); "plain_drawn" must equal "visible_leaves".
// A second benchmark culls 10,000 nodes and reports "ns_per_node" (goal 50 or less).

#include "libvorrel/core/GLExtensions.h"
#include "libvorrel/core/math/IntersectionTests.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/materials/SimpleMaterialList.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/render/mesh/VertexArrayManager.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/render/texanim/TexAnimManager.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "platform/PlatGL.h"
#include "platform/PlatWindow.h"

#include <GL/gl.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int VIEW = 16;
constexpr int MESHES_PER_NODE = 4;

// One hidden 16 x 16 window with a context, made once for the whole run.
bool MakeContext()
{
    static bool made = [] {
        if (!plat::Startup(plat::Backend::Sdl))
            return false;
        plat::WindowDesc desc;
        desc.title = "scene bench";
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

// The managers, three materials, four small box meshes and a scene of model nodes spread along x in
// front of a camera that sees about half of them.
struct World
{
    explicit World(int nodeCount)
    {
        extensions.Init();
        for (const char* name : GLExtensions::NAMES)
            extensions.HasExtension(name);
        textures.Init(&extensions, 1);
        arrays.SetModeFromExtensionString(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), false);
        VertexArrayManager::SetCurrent(&arrays);
        Material::SetDefaultManagers(&textures, &animations, &programs);
        SceneResources resources;
        resources.materials = &materials;
        resources.simpleMaterials = &simple;
        resources.programs = &programs;
        resources.texAnims = &animations;
        resources.meshes = &meshes;
        resources.models = &models;
        SceneResources::Install(&resources);

        const float colours[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
        for (int i = 0; i < 3; ++i) {
            Material material(&textures);
            material.name = "bench" + std::to_string(i);
            material.colour = Vector4(colours[i][0], colours[i][1], colours[i][2], colours[i][3]);
            materialIds[i] = materials.CreateMaterial(material, true);
            materials.AddRef(materialIds[i]);
        }
        for (int k = 0; k < MESHES_PER_NODE; ++k)
            meshList.push_back(MakeBox(float(k) * 3.0f));

        scene = std::make_unique<UScene>();
        camera = new SceneCamera;
        camera->SetViewport(0, 0, VIEW, VIEW);
        // Nodes run along +x from -W to +W at depth 500; the camera sees the half with x < 0 and
        // beyond (a 53-degree view turned toward -x).
        camera->LookAt(Vector3(0, -500, 0), Vector3(-500, 0, 0), Vector3(0, 0, 1));
        scene->SetActiveCamera(scene->AddCamera(camera, nullptr));
        for (int n = 0; n < nodeCount; ++n) {
            Matrix4 place;
            const float x = -1000.0f + 2000.0f * float(n) / float(nodeCount);
            place.MakeTranslation(x, float(n % 7) * 5.0f, float(n % 5) * 5.0f);
            SceneNode* node = scene->CreateNodeOfType(SceneNode::TYPE_MODEL_NODE);
            scene->AddNode(node, &place);
            for (int k = 0; k < MESHES_PER_NODE; ++k)
                scene->CreateLeaf(node, meshList[size_t(k)], materialIds[k % 3], nullptr, -1);
        }
    }

    ~World()
    {
        scene.reset();
        for (MeshBase*& mesh : meshList)
            meshes.ReleaseMesh(mesh, true);
        SceneResources::Install(nullptr);
        Material::SetDefaultManagers(nullptr, nullptr, nullptr);
        VertexArrayManager::SetCurrent(nullptr);
    }

    MeshBase* MakeBox(float offset)
    {
        MeshBase* mesh = meshes.CreateMesh(0, 0);
        const int layout[VC_COUNT] = {3, 0, 3, 0, 0, 0, 0};
        mesh->SetVertexType(layout);
        mesh->ReserveVertices(4);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            const float vertex[6] = {c[0] + offset, 0, c[1], 0, -1, 0};
            mesh->AddVertex(vertex);
        }
        PrimitiveGroup group;
        group.type = PT_QUADS;
        group.Resize(4);
        for (int i = 0; i < 4; ++i)
            group.SetIndex(i, uint32_t(i));
        mesh->ReserveGroups(1);
        mesh->SetGroupMove(group, 0);
        return mesh;
    }

    // The leaves the scene found visible in view 0, in drawing order.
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
        return leaves;
    }

    void DrawScene()
    {
        camera->SetChanged(true);   // a moving camera: every node is tested again
        scene->RenderScene();
    }

    // Every mesh of the scene as the plain loop keeps it: its world matrix, box, mesh and material.
    struct PlainMesh
    {
        Matrix4 world;
        AABBox box;
        MeshBase* mesh = nullptr;
        int material = 0;
    };
    std::vector<PlainMesh> PlainMeshes() const
    {
        std::vector<PlainMesh> all;
        scene->GetSceneRoot()->Walk(&all,
                                    [](void* argument, SceneNode* node) {
                                        if (node->IsModelLeaf()) {
                                            auto* leaf = static_cast<SceneModelLeaf*>(node);
                                            static_cast<std::vector<PlainMesh>*>(argument)->push_back(
                                                {*leaf->GetWorldMatrix(), leaf->GetBoundingBox(), leaf->GetMesh(),
                                                 leaf->GetMaterialId()});
                                        }
                                        return true;
                                    },
                                    true);
        return all;
    }

    // The camera set and its frustum taken, each mesh's box tested and the ones in view drawn; the
    // number drawn.
    int DrawPlain(const std::vector<PlainMesh>& all)
    {
        camera->Apply();
        camera->CaptureFrustum();
        const ViewVolume& frustum = camera->GetFrustum();
        int drawn = 0;
        for (const PlainMesh& m : all) {
            if (!FrustumIntersectsBox(&m.world, m.box, frustum))
                continue;
            glPushMatrix();
            glMultMatrixf(m.world.m);
            m.mesh->Draw(&materials, 0, m.material, 1);
            glPopMatrix();
            ++drawn;
        }
        return drawn;
    }

    GLExtensions extensions;
    TextureManager textures{false, false, 1};
    TexAnimManager animations{&textures};
    ProgramManager programs;
    MaterialManager materials{&animations, &programs};
    SimpleMaterialList simple{&textures};
    VertexArrayManager arrays;
    MeshManager meshes;
    ModelManager models{&materials, &simple, &meshes, 1.0f};
    int materialIds[3] = {0, 0, 0};
    std::vector<MeshBase*> meshList;
    std::unique_ptr<UScene> scene;
    SceneCamera* camera = nullptr;
};

// The calling thread's processor time in seconds.
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void BM_SceneAgainstPlainLoop(benchmark::State& state)
{
    if (!MakeContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    World world(1000);
    world.DrawScene();
    const std::vector<SceneModelLeaf*> leaves = world.VisibleLeaves();
    const std::vector<World::PlainMesh> meshes = world.PlainMeshes();
    double sceneTime = 0.0;
    double plainTime = 0.0;
    int plainDrawn = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        world.DrawScene();
        glFinish();
        auto t1 = std::chrono::steady_clock::now();
        plainDrawn = world.DrawPlain(meshes);
        glFinish();
        auto t2 = std::chrono::steady_clock::now();
        sceneTime += Seconds(t1 - t0);
        plainTime += Seconds(t2 - t1);
    }
    state.counters["visible_leaves"] = double(leaves.size());
    state.counters["plain_drawn"] = double(plainDrawn);
    state.counters["scene_ms"] = state.iterations() ? sceneTime * 1e3 / double(state.iterations()) : 0.0;
    state.counters["plain_ms"] = state.iterations() ? plainTime * 1e3 / double(state.iterations()) : 0.0;
    state.counters["ratio"] = plainTime > 0.0 ? sceneTime / plainTime : 0.0;
}
BENCHMARK(BM_SceneAgainstPlainLoop)->Unit(benchmark::kMillisecond);

void BM_CullTenThousandNodes(benchmark::State& state)
{
    if (!MakeContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    constexpr int NODES = 10000;
    World world(NODES);
    world.DrawScene();   // captures the camera's frustum
    // Processor time, not wall time: on a shared machine the walk's cost is not the wait for a core.
    // The walk runs on this thread alone; the time is this thread's, since the rasteriser's threads
    // may still be finishing the frames drawn before and would count in the process's time.
    double cullTime = 0.0;
    for (auto _ : state) {
        world.scene->GetSceneRoot()->MarkRecullMask(1u, true);
        const double t0 = ThreadSeconds();
        world.scene->CullView(0, UScene::CullNode, UScene::SetNodeVisibility);
        cullTime += ThreadSeconds() - t0;
    }
    // Every model node and each of its leaves is one node of the walk.
    const double walked = double(NODES) * (MESHES_PER_NODE + 1);
    state.counters["ns_per_node"] = state.iterations() ? cullTime * 1e9 / (walked * double(state.iterations())) : 0.0;
}
BENCHMARK(BM_CullTenThousandNodes)->Unit(benchmark::kMillisecond);

}
