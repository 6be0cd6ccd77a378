/*
 * Draws the scene and its 3D interface into shared off-screen targets and turns them into the main
 * window's picture through full-screen effect passes. The normal, thermal, night and psi renderers
 * share one frame: save the GL state, cull view 0 and the overlay view in OpenFrame, draw into a
 * target, run a chain of passes, then restore in CloseFrame. Culling depends on the tag in the
 * node's data slot. The targets and the adaptation toggle are static, so scenes share them, and a
 * reference count governs the targets' life. Passes draw nothing until the effect materials are
 * made.
 */
#include "libvorrel/scene/game/ZUNUScene.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/texanim/TexAnimManager.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"

#include <GL/gl.h>

#include <cstring>

Vector4 HdrComposeParams{0.0f, 0.0f, 0.0f, 0.0f};

// Static like the targets it selects: it flips once per RenderNormal call, whichever scene makes
// the call.
bool ZUNUScene::s_adaptToggle = false;

namespace {

constexpr int WGL_FRONT_LEFT = 0x2083;   // the render-to-texture buffer the targets are bound to
constexpr int RGBA8 = 0x8058;

// Recipe for one target. A divisor scales the base size, so RT_D at quality 0 is 2048 / 4 = 512
// wide and 1024 / 4 = 256 high, while RT_G3 stays 64 x 64 at every quality.
struct TargetInfo
{
    const char* name;
    int widthDivisor;    // 0: the fixed size below
    int heightDivisor;
    int fixedSize;
    int depthBits;
};

// In the order they are made.
constexpr TargetInfo TARGETS[ZUNUScene::RT_COUNT] = {
    {"RT_A", 1, 1, 0, 24},  {"RT_B", 2, 2, 0, 16}, {"RT_C", 2, 2, 0, 0}, {"RT_D", 4, 4, 0, 0},
    {"RT_G0X", 0, 0, 1, 0}, {"RT_G0A", 0, 0, 1, 0}, {"RT_G0B", 0, 0, 1, 0}, {"RT_G1", 0, 0, 4, 0},
    {"RT_G2", 0, 0, 16, 0}, {"RT_G2B", 0, 0, 64, 0}, {"RT_G3", 0, 0, 64, 0},
};

struct Targets
{
    int references = 0;
    // Tells real targets from references that were merely counted, so the last release knows
    // whether there is something to destroy.
    bool made = false;
    DesktopWnd* windows[ZUNUScene::RT_COUNT] = {};
    TexAnimBasic* textures[ZUNUScene::RT_COUNT] = {};
    // Kept because the textures must go back to the manager that gave them out, even if
    // SceneResources names another one by then.
    TexAnimManager* animations = nullptr;   // the manager the textures came from
};

Targets s_targets;

// Indexes of the effect materials in the order of the list (1-based as listed, stored 0-based).
enum Fx
{
    // Pass takes these 0-based values and GetFxMaterial the 1-based ones: FX_THERMO_GRADIENT is 26
    // here and 27 there.
    FX_AREA, FX_TRESHOLD, FX_BLUR_H, FX_BLUR_V, FX_GLOW, FX_HDR_THRESHOLD, FX_BLUR2_H, FX_BLUR2_V,
    FX_HDR_COMPOSE_A, FX_HDR_COMPOSE_B, FX_GAMMA3, FX_GAMMA2, FX_GAMMA2B, FX_GAMMA1, FX_GAMMA0, FX_GAMMA0A,
    FX_GAMMA0B, FX_BLUR_INFRA_H, FX_BLUR_INFRA_V, FX_NIGHT_COMPOSE, FX_NIGHT_POST1, FX_BLUR_NIGHT_H,
    FX_BLUR_NIGHT_V, FX_BLUR_PSI1, FX_BLUR_PSI2, FX_PSI_COMPOSE, FX_THERMO_GRADIENT, FX_PSI_STORE
};

ClearDescriptor ScenePass()
{
    ClearDescriptor clear;
    clear.clearFlags = ClearDescriptor::CLEAR_COLOR | ClearDescriptor::CLEAR_DEPTH;
    // Mask 7 leaves out bit 8, the alpha channel that RenderSpecialScene later fills as a mask.
    clear.colorMask = 7;
    return clear;
}

// Clears nothing, so the overlay lands on top of what the target already holds; the mask picks the
// channels it may change.
ClearDescriptor OverlayPass(uint8_t colorMask)
{
    ClearDescriptor clear;
    clear.clearFlags = 0;
    clear.colorMask = colorMask;
    return clear;
}

DesktopWnd* MainWindow()
{
    // The cast gives null when there is no window or it is not a DesktopWnd, so callers have to
    // expect null.
    return dynamic_cast<DesktopWnd*>(SceneResources::Get().window);
}

void ActivateMainWindow()
{
    BasicApp* app = GetApp();
    DesktopWnd* main = MainWindow();
    if (app && main && app->GetActiveWnd() != main)
        app->SetActiveWnd(main);
}

}

// --- render targets ------------------------------------------------------------------------------

void ZUNUScene::CreateRenderTargets(int quality)
{
    // Only the step from 0 to 1 goes on. If that first call finds no window, later calls still
    // return here, and targets are not made until the count has dropped to 0 and risen again.
    if (s_targets.references++ > 0)
        return;
    if (!GetApp() || !SceneResources::Get().window)
        return;   // nothing to share objects with: counted only
    int width = 1024;
    int height = 1024;
    if (quality == 0) {
        width = 2048;
        height = 1024;
    } else if (quality == 2) {
        width = 1024;
        height = 512;
    }
    s_targets.animations = SceneResources::Get().texAnims;
    for (int i = 0; i < RT_COUNT; ++i) {
        const TargetInfo& info = TARGETS[i];
        const int w = info.widthDivisor ? width / info.widthDivisor : info.fixedSize;
        const int h = info.heightDivisor ? height / info.heightDivisor : info.fixedSize;
        DesktopWnd* window = CreateOffscreenWnd(w, h, 8, 8, 8, 8, info.depthBits, 0, false);
        s_targets.windows[i] = window;
        // Without a window or a manager the texture stays null; the getters pass that null on.
        if (window && s_targets.animations)
            s_targets.textures[i] = s_targets.animations->GetRenderTexAnim(info.name, window, WGL_FRONT_LEFT, RGBA8);
    }
    s_targets.made = true;
}

void ZUNUScene::ReleaseRenderTargets()
{
    // The first test keeps surplus calls from driving the count below zero. With two references
    // the first release goes from 2 to 1 and returns, the second reaches 0 and destroys.
    if (s_targets.references <= 0 || --s_targets.references > 0)
        return;
    if (!s_targets.made)
        return;
    // Textures go before the windows, since each is the colour image its window draws into.
    for (int i = 0; i < RT_COUNT; ++i)
        if (s_targets.textures[i] && s_targets.animations)
            s_targets.animations->ReleaseTexAnim(s_targets.textures[i]);
    for (int i = 0; i < RT_COUNT; ++i) {
        DestroyOffscreenWnd(s_targets.windows[i]);
        s_targets.windows[i] = nullptr;
        s_targets.textures[i] = nullptr;
    }
    s_targets.animations = nullptr;
    s_targets.made = false;
}

int ZUNUScene::GetRenderTargetReferences()
{
    return s_targets.references;
}

DesktopWnd* ZUNUScene::GetRenderTargetWindow(int target)
{
    return target >= 0 && target < RT_COUNT ? s_targets.windows[target] : nullptr;
}

TexAnimBasic* ZUNUScene::GetRenderTargetTexture(int target)
{
    return target >= 0 && target < RT_COUNT ? s_targets.textures[target] : nullptr;
}

const char* ZUNUScene::GetRenderTargetName(int target)
{
    return target >= 0 && target < RT_COUNT ? TARGETS[target].name : nullptr;
}

// --- lifecycle -----------------------------------------------------------------------------------

ZUNUScene::ZUNUScene()
{
    // The 0 is not handed out as an id: GetFxMaterial answers -1 until m_fxMade is set.
    for (int& id : m_fxMaterials)
        id = 0;
    for (int& id : m_gui3d.materials)
        id = -1;
    for (int i = 0; i < GUI3D_COLOR_COUNT; ++i) {
        m_gui3d.basicColor[i] = Vector4(0, 0, 0, 0);
        m_gui3d.overlayParameter[i] = Vector4(0, 0, 0, 0);
        m_gui3d.highlightColor[i] = Vector4(0, 0, 0, 0);
        m_highlight[i] = false;
    }
    // A new scene keeps its sky box hidden; the game's scenes draw theirs (the psi view hides it
    // while it shows).
    m_skyBoxRoot->Unhide();
    // Quality 1 gives the 1024 x 1024 base. It counts only if this is the first reference, so an
    // application that wants another size must take its own reference before the first scene is
    // constructed.
    CreateRenderTargets(1);
    const SceneResources resources = SceneResources::Get();
    m_textures = resources.materials ? resources.materials->GetTextureManager() : nullptr;
    m_programs = resources.programs;
    m_materials = resources.materials;
    m_hdrEnabled = 0;
    m_gui3dMade = false;
    m_fxMade = false;
}

ZUNUScene::~ZUNUScene()
{
    // Materials go first because the effect materials sample the target textures, and the
    // reference dropped last may be the one that destroys them.
    ReleaseGui3dMaterials();
    ReleaseFxMaterials();
    ReleaseRenderTargets();
}

MemoryUsageReport& ZUNUScene::ReportMemory(MemoryUsageReport& report) const
{
    PhysicsScene::ReportMemory(report);
    // Adds just what this class has beyond its base, whose share the call above reports.
    report.Add(uint32_t(sizeof(ZUNUScene) - sizeof(PhysicsScene)), "ZUNUScene");
    return report;
}

// --- node tags -----------------------------------------------------------------------------------

ZUNUNodeTag* ZUNUScene::GetNodeTag(SceneNode* node)
{
    // References into the node itself, so the assignments below update the slot in place.
    int& size = NodeDataSize(node);
    uintptr_t& data = NodeData(node);
    if (size == int(sizeof(ZUNUNodeTag)) && data)
        return reinterpret_cast<ZUNUNodeTag*>(data);
    // A block of another size is freed and its contents are lost, so pointers to the former data
    // must not be kept across this call.
    if (size > 0)
        delete[] reinterpret_cast<uint8_t*>(data);
    // The slot owns blocks of bytes: the tag lives in one, zeroed.
    auto* block = new uint8_t[sizeof(ZUNUNodeTag)]();
    data = reinterpret_cast<uintptr_t>(block);
    size = int(sizeof(ZUNUNodeTag));
    return reinterpret_cast<ZUNUNodeTag*>(block);
}

// --- rendering -----------------------------------------------------------------------------------

SceneNode* ZUNUScene::SceneVisibility(SceneNode* node, int view, bool visible)
{
    return SetNodeVisibility(node, view, visible);
}

SceneNode* ZUNUScene::InterfaceOnly(SceneNode* node, int view, bool visible)
{
    const unsigned bit = 1u << view;
    // The tag is looked up only for visible nodes. A node without one gets a zeroed tag here,
    // whose kind 0 keeps it out of the interface view.
    const bool on = visible && GetNodeTag(node)->kind == TAG_INTERFACE;
    // Sets or clears this view's bit alone, leaving the node's state in other views. For view 31
    // the bit is 0x80000000, which is why the shift is unsigned.
    node->SetVisibilityMask(on ? node->GetVisibilityMask() | bit : node->GetVisibilityMask() & ~bit);
    return node;
}

// The opposite of InterfaceOnly: used for view 0 by night and psi, so that interface nodes reach
// the picture through the overlay view alone.
SceneNode* ZUNUScene::WithoutInterface(SceneNode* node, int view, bool visible)
{
    const unsigned bit = 1u << view;
    const bool on = visible && GetNodeTag(node)->kind != TAG_INTERFACE;
    node->SetVisibilityMask(on ? node->GetVisibilityMask() | bit : node->GetVisibilityMask() & ~bit);
    return node;
}

void ZUNUScene::Render()
{
    if (m_hdrEnabled == 1) {
        // Passes are skipped while the effect materials are unmade, so they have to exist before
        // RenderNormal. The thermal, night and psi renderers do not make them themselves.
        CreateFxMaterials();
        RenderNormal();
    } else {
        RenderScene();
    }
}

void ZUNUScene::OpenFrame(SetVisibilityFunction viewZero)
{
    if (m_shadowsOn)
        RenderShadowMap();
    ApplyCameraTransform();
    // The mask names views 0 and 31, the two culled below: 1 | 0x80000000 = 0x80000001.
    NotifyCameraChanged(GetCurrentCameraIndex(), 1u | (1u << OVERLAY_VIEW));
    CullView(0, CullNode, viewZero);
    m_visibilityChanged = false;
    CullView(OVERLAY_VIEW, CullNode, InterfaceOnly);
    FillViewBatches(1u);
}

void ZUNUScene::CloseFrame(const float viewport[4])
{
    // Passes may leave an off-screen window active, so the main window comes back before the frame
    // ends and the saved state is restored.
    ActivateMainWindow();
    EndFrame();
    RestoreGLState(viewport);
}

int ZUNUScene::GetFxMaterial(int index) const
{
    if (!m_fxMade || index < 1 || index > FX_MATERIAL_COUNT)
        return -1;
    return m_fxMaterials[index - 1];
}

// A negative target means the main window. An off-screen target that does not exist skips the
// pass, which lets the renderers list their chains without checking each step.
void ZUNUScene::Pass(int target, int fxIndex)
{
    DesktopWnd* window = target >= 0 ? GetRenderTargetWindow(target) : nullptr;
    if (!m_fxMade || (target >= 0 && !window))
        return;   // no targets: nothing to draw into
    if (!window) {
        ActivateMainWindow();
        window = MainWindow();
    }
    DrawFullscreenQuad(window, m_fxMaterials[fxIndex]);
}

void ZUNUScene::RenderNormal()
{
    float viewport[4];
    SaveGLState(viewport);
    OpenFrame(SceneVisibility);
    DesktopWnd* rtA = GetRenderTargetWindow(RT_A);
    if (rtA) {
        RenderView(rtA, 0, ScenePass());
        // These three switches stay set in the scene, so they are turned off again after the
        // overlay; otherwise later views would be drawn with them.
        SetOverlayMode(true);
        SetNoDepthTest(true);
        SetDrawAllTransparent(true);
        RenderView(rtA, OVERLAY_VIEW, OverlayPass(7));
        SetNoDepthTest(false);
        SetDrawAllTransparent(false);
        SetOverlayMode(false);
    }
    // The bright parts are blurred by alternating between RT_B and RT_C, so a pass need not read
    // the target it is drawing into.
    Pass(RT_B, FX_HDR_THRESHOLD);
    Pass(RT_C, FX_BLUR2_H);
    Pass(RT_B, FX_BLUR2_V);
    // The brightness chain runs from large to small: 64 x 64, 16 x 16, 4 x 4 and finally the
    // single pixel of RT_G0X. RT_G2B is a further 64 x 64 target filled on the way.
    Pass(RT_G3, FX_GAMMA3);
    Pass(RT_G2, FX_GAMMA2);
    Pass(RT_G2B, FX_GAMMA2B);
    Pass(RT_G1, FX_GAMMA1);
    Pass(RT_G0X, FX_GAMMA0);
    int compose;
    // RT_G0A and RT_G0B take turns: one is written this frame while the other keeps the value of
    // the frame before, which lets brightness adapt gradually. The compose material must match the
    // one just written, A with RT_G0A and B with RT_G0B.
    if (s_adaptToggle) {
        Pass(RT_G0A, FX_GAMMA0B);
        compose = FX_HDR_COMPOSE_A;
    } else {
        Pass(RT_G0B, FX_GAMMA0A);
        compose = FX_HDR_COMPOSE_B;
    }
    s_adaptToggle = !s_adaptToggle;
    // Handed over every frame ahead of the compose pass, so a change to HdrComposeParams shows in
    // the next normal frame.
    if (m_materials && m_fxMade)
        m_materials->SetEffectParameterByName(m_fxMaterials[compose], "fxHdrCompose", "fxHdrComposeParams",
                                              &HdrComposeParams.x);
    if (rtA)
        Pass(-1, compose);
    CloseFrame(viewport);
}

void ZUNUScene::RenderThermal()
{
    float viewport[4];
    SaveGLState(viewport);
    OpenFrame(SceneVisibility);
    DesktopWnd* rtB = GetRenderTargetWindow(RT_B);
    if (rtB) {
        RenderView(rtB, 0, ScenePass());
        SetOverlayMode(true);
        SetNoDepthTest(true);
        SetDrawAllTransparent(true);
        // Mask 12 includes the alpha bit 8, so unlike in the normal view the overlay also writes
        // alpha.
        RenderView(rtB, OVERLAY_VIEW, OverlayPass(12));
        SetNoDepthTest(false);
        SetDrawAllTransparent(false);
        SetOverlayMode(false);
        Pass(RT_C, FX_BLUR_INFRA_H);
        Pass(RT_B, FX_BLUR_INFRA_V);
        Pass(-1, FX_THERMO_GRADIENT);
    }
    CloseFrame(viewport);
}

// Shared first half of the night and psi views, leaving the scene colour and the interface mask
// together in RT_B. Callers check that RT_B exists, and OpenFrame must already have culled both
// views.
void ZUNUScene::RenderSpecialScene()
{
    DesktopWnd* rtB = GetRenderTargetWindow(RT_B);
    SetGui3dEffect("gui3dHide", true);
    RenderView(rtB, 0, ScenePass());
    SetGui3dEffect("gui3dHide", false);
    SetOverlayMode(false);
    // The alpha channel of RT_B becomes the mask of the interface nodes: cleared to 0 first, then
    // written where tagged nodes are drawn.
    SetDrawAllTransparent(true);
    SetNoDepthTest(false);
    ClearDescriptor clearAlpha;
    // Depth is not cleared, so this first overlay draw is still tested against the depth of the
    // scene.
    clearAlpha.clearFlags = ClearDescriptor::CLEAR_COLOR;
    clearAlpha.colorMask = 8;
    RenderView(rtB, OVERLAY_VIEW, clearAlpha);
    SetNoDepthTest(false);
    SetOverlayMode(true);
    // The second draw ignores depth and clears nothing, adding to the mask the interface parts
    // that lie behind scene geometry.
    SetNoDepthTest(true);
    SetDrawAllTransparent(true);
    RenderView(rtB, OVERLAY_VIEW, OverlayPass(8));
    SetNoDepthTest(false);
    SetDrawAllTransparent(false);
    SetOverlayMode(false);
}

void ZUNUScene::RenderNight()
{
    float viewport[4];
    SaveGLState(viewport);
    OpenFrame(WithoutInterface);
    if (GetRenderTargetWindow(RT_B)) {
        RenderSpecialScene();
        // RT_C and RT_B alternate as in the normal blur, and the last result is in RT_C when the
        // compose pass fills the main window.
        Pass(RT_C, FX_NIGHT_POST1);
        Pass(RT_B, FX_BLUR_NIGHT_H);
        Pass(RT_C, FX_BLUR_NIGHT_V);
        Pass(-1, FX_NIGHT_COMPOSE);
    }
    CloseFrame(viewport);
}

void ZUNUScene::RenderPsi()
{
    float viewport[4];
    SaveGLState(viewport);
    OpenFrame(WithoutInterface);
    if (GetRenderTargetWindow(RT_B)) {
        RenderSpecialScene();
        Pass(RT_C, FX_BLUR_PSI1);
        Pass(RT_B, FX_BLUR_PSI2);
        // RT_D is a quarter of the base size and no other view renderer draws into it, so its
        // picture lasts until the next psi frame.
        Pass(RT_D, FX_PSI_STORE);
        Pass(-1, FX_PSI_COMPOSE);
    }
    CloseFrame(viewport);
}

// --- the node slot, reached as the scene -------------------------------------------------------

int& UScene::NodeDataSize(SceneNode* node)
{
    return node->m_dataSize;
}

uintptr_t& UScene::NodeData(SceneNode* node)
{
    return node->m_data;
}
