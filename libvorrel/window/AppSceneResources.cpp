// SceneResources::Get and Install: the managers of the application's main OpenGL window unless an owner
// installed its own set. The set is declared in render/ for everything that draws; only this layer knows
// the windows that own the managers.

#include "libvorrel/render/SceneResources.h"

#include "libvorrel/window/BasicApp.h"
#include "libvorrel/render/materials/SimpleMaterialList.h"
#include "libvorrel/window/BasicOglWnd.h"

namespace {

bool s_installed = false;
SceneResources s_resources;

}

SceneResources SceneResources::Get()
{
    if (s_installed)
        return s_resources;
    SceneResources fromApp;
    BasicApp* app = GetApp();
    auto* window = app ? dynamic_cast<BasicOglWnd*>(app->GetMainWnd()) : nullptr;
    if (window) {
        fromApp.materials = window->GetMaterialManager();
        fromApp.simpleMaterials = window->GetSimpleMaterialList();
        fromApp.programs = window->GetProgramManager();
        fromApp.texAnims = window->GetTexAnimManager();
        fromApp.meshes = window->GetMeshManager();
        fromApp.models = window->GetModelManager();
        fromApp.particles = window->GetParticleManager();
        fromApp.window = window;
        fromApp.glWindow = window;
    }
    return fromApp;
}

void SceneResources::Install(const SceneResources* resources)
{
    s_installed = resources != nullptr;
    s_resources = resources ? *resources : SceneResources();
}
