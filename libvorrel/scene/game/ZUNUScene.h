#pragma once

// The game's scene: a physics scene that draws through off-screen render targets. The normal view
// can take an HDR look with adaptive brightness (a chain of small targets that reduces the scene to
// one average brightness and adapts to it over the frames); the tactical layer's thermal, night and
// psi views draw the scene into a half-size target and post-process it. Nodes carry a game tag in
// their user-data slot: tag kind 1 marks the 3D interface, drawn in the overlay pass (view 31), kind
// 2 nodes show as psi-active.
//
// The eleven render targets are process-wide and shared by every game scene: off-screen windows
// (framebuffer objects of the platform layer) with RGBA8 colour, 24-bit depth where the scene renders
// into them, and a texture animation each whose texture (the texture manager's) is the colour image
// the window draws into: a pass samples what an earlier pass drew without any copy. The first
// scene (or the application) that takes a reference makes them, the last one releases them. Without
// an application there is no window to share objects with, and the targets are only counted.
//
// The scene owns the effect materials of its passes and the 20 gui3d materials of its interface,
// made on first use (ZUNUScene_Materials.cpp), and re-maps the materials of the scene when the view
// changes. Main thread, inside the frame of the OpenGL window.

#include "libvorrel/core/math/Vector4.h"
#include "libvorrel/scene/physics/PhysicsScene.h"

#include <cstdint>

class DesktopWnd;
class MaterialManager;
class MemoryUsageReport;
class ParticleInterface;
class ProgramManager;
class SceneNode;
class TexAnimBasic;
class TextureManager;

// The HDR compose parameters: what the tactical mission set-up writes for each level and the normal
// renderer hands to the "fxHdrCompose" effect. Zero at start.
extern Vector4 HdrComposeParams;

// A node's game tag, kept in the node's user-data slot (12 bytes).
struct ZUNUNodeTag
{
    int32_t kind;
    bool flag;
    int32_t value;
};
static_assert(sizeof(ZUNUNodeTag) == 12, "the tag fills the 12 bytes of its slot");

class ZUNUScene : public PhysicsScene
{
public:
    enum RenderTarget { RT_A, RT_B, RT_C, RT_D, RT_G0X, RT_G0A, RT_G0B, RT_G1, RT_G2, RT_G2B, RT_G3, RT_COUNT };
    static constexpr int GUI3D_MATERIAL_COUNT = 20;
    static constexpr int GUI3D_COLOR_COUNT = 10;
    static constexpr int FX_MATERIAL_SLOTS = 35;
    static constexpr int FX_MATERIAL_COUNT = 28;
    static constexpr int TAG_INTERFACE = 1;
    static constexpr int TAG_PSI_ACTIVE = 2;
    static constexpr int OVERLAY_VIEW = 31;

    // The view-mode masks: bit 2m switches an effect on in mode m, bit 2m + 1 off.
    enum ViewMode { MODE_NORMAL = 0, MODE_THERMAL = 1, MODE_NIGHT = 2, MODE_PSI = 3 };

    // (material id, node or null) -> the material id the node takes in a view.
    using Mapping = int (ZUNUScene::*)(int materialId, SceneNode* node);

    struct Gui3dRecord
    {
        int materials[GUI3D_MATERIAL_COUNT];
        Vector4 basicColor[GUI3D_COLOR_COUNT];
        Vector4 overlayParameter[GUI3D_COLOR_COUNT];
        Vector4 highlightColor[GUI3D_COLOR_COUNT];
    };

    ZUNUScene();
    ~ZUNUScene() override;

    MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const override;

    // --- render targets (process-wide) ---------------------------------------------------------
    // Base size by quality: 0 -> 2048 x 1024, 2 -> 1024 x 512, else 1024 x 1024; only the first
    // reference makes the targets, later qualities are ignored.
    static void CreateRenderTargets(int quality);
    static void ReleaseRenderTargets();
    static int GetRenderTargetReferences();
    static DesktopWnd* GetRenderTargetWindow(int target);        // null outside 0..10 or while none
    static TexAnimBasic* GetRenderTargetTexture(int target);     // likewise
    static const char* GetRenderTargetName(int target);          // "RT_A" ...; null outside 0..10
    static bool GetAdaptationToggle() { return s_adaptToggle; }

    // --- rendering ------------------------------------------------------------------------------
    void Render();   // the HDR path when HDR is enabled, else the plain scene
    void RenderNormal();
    void RenderThermal();
    void RenderNight();
    void RenderPsi();
    void SetHdrEnabled(int on) { m_hdrEnabled = on; }
    int GetHdrEnabled() const { return m_hdrEnabled; }

    // The tag of a node, made zeroed when the slot is empty or holds data of another size.
    static ZUNUNodeTag* GetNodeTag(SceneNode* node);

    // --- materials (ZUNUScene_Materials.cpp) -----------------------------------------------------
    void CreateFxMaterials();
    void ReleaseFxMaterials();
    bool AreFxMaterialsMade() const { return m_fxMade; }
    int GetFxMaterial(int index) const;      // material 1..28 of the effect list; -1 outside or while unmade
    int GetAreaMaterial() const { return m_areaMaterial; }
    void CreateGui3dMaterials();
    void ReleaseGui3dMaterials();
    bool AreGui3dMaterialsMade() const { return m_gui3dMade; }
    int GetGui3dMaterial(int slot, bool firstSet);          // slot -1 means 8
    void SetGui3dHighlight(int slot, bool on);              // slot -1 means 8
    bool GetGui3dHighlight(int slot) const;                 // false outside 0..9
    void SetGui3dEffect(const char* effect, bool on);
    void SetOverlayMode(bool on);
    const Gui3dRecord& GetGui3dRecord() const { return m_gui3d; }
    int CreateScannerWaveMaterial(unsigned a, unsigned b);  // the caller owns the id
    void ApplyGroundBlend();
    void ResolveModeEffects();
    void ApplyModeEffects(int materialId, int onBits, int offBits);
    int MapNormal(int materialId, SceneNode* node);
    int MapThermal(int materialId, SceneNode* node);
    int MapNight(int materialId, SceneNode* node);
    int MapPsi(int materialId, SceneNode* node);
    void RemapMaterials(Mapping mapping);
    void RemapNodeMaterials(SceneNode* subtree, Mapping mapping);
    // Installs a material-variant selector (MapNormal, MapThermal, MapNight or MapPsi): every leaf
    // of the scene and every optimized mesh of its face tree takes the variant the selector gives.
    void SetMaterialVariantSelector(Mapping selector) { RemapMaterials(selector); }

    // The view-mode table: name and mask of entry i, null past the end.
    static const char* GetModeEffectName(int index);
    static int GetModeEffectMask(int index);
    static int GetModeEffectCount();
    // Heat factor (clamped to -5..3) -> the thermoPar row.
    static Vector4 ThermalRow(int heatFactor);

private:
    static SceneNode* SceneVisibility(SceneNode* node, int view, bool visible);
    static SceneNode* InterfaceOnly(SceneNode* node, int view, bool visible);     // view 31
    static SceneNode* WithoutInterface(SceneNode* node, int view, bool visible);  // view 0, special views
    void OpenFrame(SetVisibilityFunction viewZero);
    void CloseFrame(const float viewport[4]);
    void RenderSpecialScene();
    void Pass(int target, int fxIndex);      // full-screen pass of effect material fxIndex into a target
    static bool RemapWalker(void* argument, SceneNode* node);
    // The materials of a particle system, or of every member of a group (ZUNUScene_Remap.cpp).
    void RemapParticleMaterials(ParticleInterface* system, SceneNode* node, Mapping mapping);

    int m_hdrEnabled = 0;
    int m_fxMaterials[FX_MATERIAL_SLOTS];
    Gui3dRecord m_gui3d;
    bool m_highlight[GUI3D_COLOR_COUNT];
    bool m_gui3dMade = false;
    int m_areaMaterial = -1;
    TextureManager* m_textures = nullptr;    // of the application's OpenGL window; not owned
    ProgramManager* m_programs = nullptr;
    MaterialManager* m_materials = nullptr;
    bool m_fxMade = false;

    static bool s_adaptToggle;
};
