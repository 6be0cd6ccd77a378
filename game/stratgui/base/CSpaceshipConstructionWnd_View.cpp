// The 3D view of the spaceship construction window: the ship assembled once from its part models,
// hung on the named helper points of the hull and the extra corridor; refreshes only hide and show
// the parts for what is fitted.
#include "game/stratgui/base/CSpaceshipConstructionWnd.h"

#include "game/globe/world/SpaceShip.h"
#include "game/stratgui/SceneStateGuard.h"
#include "game/stratgui/WndDisplayHelpers.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/gui/windows/GUIScreen.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/LogFacility.h"
#include "platform/PlatGL.h"

#include <GL/gl.h>

#include <string>

namespace {

// BuildShipScene puts this in front of each part's file name, so the trailing slash is needed.
constexpr const char* MODEL_DIR = "Strategic/models/Spaceship/";

// One row of the assembly table. The parent is an index into the same table and must be smaller
// than the row's own index, because BuildShipScene looks the parent's node up in the pass that
// fills the nodes.
struct ShipPart
{
    std::string node;
    std::string model;
    int parent;   // the part it hangs on; -1 the root
    std::string helper;
};

// The assembly in build order: body, engines, control module, rear capsule, corridor, second rear
// capsule, then the storage and living modules of slots 0..7 (slots 4..7 on the corridor).
const std::vector<ShipPart>& Assembly()
{
    // Built on the first call and kept for the life of the program, so the reference returned and
    // the string pointers handed to the scene stay valid.
    static const std::vector<ShipPart> parts = [] {
        using W = CSpaceshipConstructionWnd;
        std::vector<ShipPart> list(W::PART_COUNT);
        list[W::P_BODY] = {"ss body", "main_ship.txt", -1, ""};
        list[W::P_ENGINE1] = {"ss eng0", "nms_engine01.txt", W::P_BODY, "helper-engyne01"};
        list[W::P_ENGINE2] = {"ss eng1", "nms_engine02.txt", W::P_BODY, "helper-engyne02"};
        list[W::P_CONTROL] = {"ss ctrl", "nms_control.txt", W::P_BODY, "helper-control"};
        list[W::P_END0] = {"ss end0", "capsule.txt", W::P_BODY, "helper-back"};
        // The corridor and the first rear capsule share the hull's rear helper, which works
        // because UpdateShipModel shows one or the other. The second capsule closes the corridor's
        // far end instead.
        list[W::P_EXTRA] = {"ss xtra", "extra_corridor.txt", W::P_BODY, "helper-back"};
        list[W::P_END1] = {"ss end1", "capsule.txt", W::P_EXTRA, "helper-back"};
        // Slots count from 0 and helpers from 1: slot 5 hangs on "helper-capsule06" of the
        // corridor. Its storage model is part 7 + 5 = 12 and its living model 15 + 5 = 20; both
        // sit on the same helper, and the fitted kind decides which shows.
        for (int slot = 0; slot < 8; ++slot) {
            char helper[32];
            std::snprintf(helper, sizeof helper, "helper-capsule%02d", slot + 1);
            const int parent = slot < 4 ? W::P_BODY : W::P_EXTRA;
            list[size_t(W::P_STORAGE0 + slot)] = {"ss sto" + std::to_string(slot), "nms_storage.txt", parent, helper};
            list[size_t(W::P_LIVING0 + slot)] = {"ss liv" + std::to_string(slot), "nms_living.txt", parent, helper};
        }
        return list;
    }();
    return parts;
}

void ShowNode(CSceneObject& scene, SceneNode* node, bool shown)
{
    if (!node)
        return;   // a part whose model is missing: the rest of the ship shows
    if (shown)
        scene.UnhideNode(node);
    else
        scene.HideNode(node);
}

} // namespace

// Runs once per scene: a set root means it is built, and DestroyShipScene clears that mark. A
// return before the root exists leaves the mark unset, so the next call starts again from an
// emptied scene.
void CSpaceshipConstructionWnd::BuildShipScene()
{
    if (m_root)
        return;
    if (!m_scene)
        m_scene = std::make_unique<CSceneObject>();
    CSceneObject& scene = *m_scene;
    scene.DestroyScene();
    scene.CreateScene();
    if (!scene.GetScene())
        return;
    {
        olk::CAssertReturnScope scope;
        scene.LoadCamera(olk::CAString(CAMERA_FILE), nullptr);
    }
    scene.SetupDefaultLights();
    m_root = scene.AddModelFromFiles(nullptr, "", "", "", nullptr, "root", nullptr, 0);
    if (!m_root)
        return;
    Matrix4 bodyScale;
    // Only the body gets this matrix; the other parts pass none and hang on the body directly or
    // through the corridor.
    bodyScale.MakeScale(0.3f);
    const std::vector<ShipPart>& parts = Assembly();
    for (size_t i = 0; i < parts.size(); ++i) {
        const ShipPart& part = parts[i];
        m_parts[i] = nullptr;
        SceneNode* parent = part.parent < 0 ? m_root : m_parts[part.parent];
        // Without the corridor, for example, its end capsule and the modules of slots 4 to 7 are
        // skipped before any file is loaded.
        if (!parent)
            continue;   // what hangs on a missing part is missing too
        const std::string file = std::string(MODEL_DIR) + part.model;
        // Counts attempts, so a model that fails to load is included.
        ++m_modelLoads;
        BasicModelBase* model = nullptr;
        {
            olk::CAssertReturnScope scope;
            model = scene.LoadModelFile(olk::CAString(file.c_str()));
        }
        if (!model) {
            if (!m_missingReported)
                LogNote("Spaceship view: model \"%s\" is missing; the ship is shown without it\n", file.c_str());
            // Set after the first note, so further missing models in this pass are skipped
            // silently.
            m_missingReported = true;
            continue;
        }
        ModelNodeDescription description;
        description.parent = parent;
        description.helperName = part.helper.c_str();
        description.model = model;
        description.nodeName = part.node.c_str();
        description.matrix = i == size_t(P_BODY) ? &bodyScale : nullptr;
        m_parts[i] = scene.AddModelNodes(description);
    }
}

// Changes visibility only, from the ship's counts and cell kinds; no model is loaded or moved, so
// it is cheap enough for each refresh.
void CSpaceshipConstructionWnd::UpdateShipModel()
{
    if (!m_root || !m_scene || !m_ship)
        return;
    CSceneObject& scene = *m_scene;
    const SpaceShip& ship = *m_ship;
    ShowNode(scene, m_parts[P_CONTROL], ship.controlCount >= 1);
    ShowNode(scene, m_parts[P_ENGINE1], ship.engineCount >= 1);
    // The second engine brings the corridor and moves the rear capsule to its end: with one engine
    // the capsule on the hull shows, with two the corridor and its own capsule replace it.
    const bool second = ship.engineCount >= 2;
    ShowNode(scene, m_parts[P_ENGINE2], second);
    ShowNode(scene, m_parts[P_EXTRA], second);
    ShowNode(scene, m_parts[P_END1], second);
    ShowNode(scene, m_parts[P_END0], !second);
    for (int slot = 0; slot < 8; ++slot) {
        // The slot splits into block, position within the pair, and pair: slot 6 gives (1, 0, 1)
        // and slot 3 gives (0, 1, 1).
        const int kind = ship.GetCellKind(slot / 4, slot % 2, (slot % 4) / 2);
        SceneNode* storage = m_parts[P_STORAGE0 + slot];
        SceneNode* living = m_parts[P_LIVING0 + slot];
        switch (kind) {
        case 0: ShowNode(scene, storage, false), ShowNode(scene, living, false); break;
        case 1: ShowNode(scene, storage, true), ShowNode(scene, living, false); break;
        case 2: ShowNode(scene, storage, false), ShowNode(scene, living, true); break;
        // An unknown kind leaves both models as they were.
        default: break;
        }
    }
}

// The nodes belong to the scene, so the pointers are dropped with it. The scene object itself is
// kept for the next build.
void CSpaceshipConstructionWnd::DestroyShipScene()
{
    if (m_root && m_scene)
        m_scene->DestroyScene();
    m_root = nullptr;
    for (SceneNode*& part : m_parts)
        part = nullptr;
}

void CSpaceshipConstructionWnd::OnAfterRender()
{
    UScene* view = m_scene && m_root ? m_scene->GetScene() : nullptr;
    SceneCamera* camera = view ? view->GetCurrentCamera() : nullptr;
    GUIScreen* desktop = GetDesktop();
    if (!camera || !desktop || !m_viewPort || m_viewPort->IsHidden() || IsHidden() || !plat::HasGLLibrary())
        return;
    const int x = m_viewPort->GetAbsoluteX(), y = m_viewPort->GetAbsoluteY();
    const int w = m_viewPort->GetWidth(), h = m_viewPort->GetHeight();
    const int desktopHeight = desktop->GetClientHeight();
    if (w <= 0 || h <= 0)
        return;
    // The interface's viewport is saved here and put back after the guard's scope has closed.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    {
        SceneStateGuard guard;
        // OpenGL counts rows from the bottom and the interface from the top: with a desktop height
        // of 768, y 100 and height 300 the rectangle starts at 368.
        const int glY = desktopHeight - y - h;
        // glClear ignores the viewport but obeys the scissor, so without this the depth of the
        // whole screen would be cleared. Colour is not cleared, so what the interface drew stays
        // behind the ship.
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, glY, w, h);
        glClear(GL_DEPTH_BUFFER_BIT);
        camera->SetViewport(x, glY, w, h);
        m_scene->Render();
    }
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}
