#pragma once

// The tactical layer's scene object: a scene facade that owns one game scene and adds what a
// mission needs: the player's vision modes (normal, line of sight, enemy, infra, night, psi, smart
// gamma), the four wall-hole shapes that shots cut into the level, the visibility of building
// levels (nodes named "level_" and a number), the segment and pick queries against the level's BSP
// nodes, tracers and debug overlays. Every operation that needs the scene, a node or a model gives
// null, false or nothing when it is missing; nothing is reported. A hole file that cannot be loaded
// leaves its shape empty. Main thread, inside the frame of the OpenGL window.

#include "libvorrel/core/math/AABBox.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/scene/game/CSceneObject.h"

#include <array>
#include <memory>
#include <vector>

class BSPTree;
class CTactGame;
class CTactScene;
class SceneCamera;
struct ZUNUNodeTag;

// The free segment walk of a scene: every BSP node's test with shared outputs (hidden nodes too);
// the last node that reported a hit, which holds the nearest; null when none. outIndex ends as the
// hit's surface material, -1 on a miss.
SceneNode* IntersectSegmentAll(UScene* scene, const Vector3& start, const Vector3& end, Vector3* outPoint,
                               int* outIndex);

// What the tactical scene asks of the scene generator of a mission (made by the map folder): the
// lightmaps of the scene and the area meshes it adds. The scene is not owned. Each operation here
// does nothing, which is what a scene without a generator runs on.
class CTactSceneGeneratorSeam
{
public:
    virtual ~CTactSceneGeneratorSeam() = default;
    // The scene's lightmaps baked at the resolution flags into files named from the base.
    virtual void ComputeLightmaps(UScene& scene, int resolutionFlags, const char* nameBase, int mode1, int mode2)
    {
        (void)scene, (void)resolutionFlags, (void)nameBase, (void)mode1, (void)mode2;
    }
    virtual void AddAreaMeshes(UScene& scene, int mode) { (void)scene, (void)mode; }
};

// The generator's smoke emitters bound to one scene: each places an emitter node at a point.
class CTactSmokeEmitters
{
public:
    virtual ~CTactSmokeEmitters() = default;
    virtual SceneNode* AddEmitter(const Vector3& point) { (void)point; return nullptr; }
};

// The fog of war's cell grid as the scene drives it (the map folder builds it); the default grid
// cannot be built.
class CTactFogGrid
{
public:
    virtual ~CTactFogGrid() = default;
    virtual bool Build(CTactScene& scene) { (void)scene; return false; }
    virtual void Update() {}
    virtual void Reset() {}
    virtual void Release() {}
    virtual void DumpCounts(const char* path) { (void)path; }
    virtual void Draw() {}
};

class CTactScene : public CSceneObject
{
public:
    static constexpr int HOLE_SHAPES = 4;
    static constexpr const char* const HOLE_FILES[HOLE_SHAPES] = {
        "Tactical/Models/diry/cihla-05-05-05.TXT", "Tactical/Models/diry/cihla-1-1-1.TXT",
        "Tactical/Models/diry/cihla-1-1-2.TXT", "Tactical/Models/diry/hole-big.TXT"};
    enum VisionMode { VM_NORMAL, VM_LOS, VM_ENEMY, VM_INFRA, VM_NIGHT, VM_PSI, VM_SMART_GAMMA };
    static constexpr float TRACER_MAX_LENGTH = 15000.0f;
    static constexpr const char* const TEST_PARTICLES[3] = {"tactical/configs/particles/testparticle.pcfg",
                                                            "tactical/configs/particles/testparticleb.pcfg",
                                                            "tactical/configs/particles/testparticlec.pcfg"};
    static constexpr const char* LIGHTMAP_NAME_BASE = "^work/lmap";
    static constexpr const char* FOG_DUMP_FILE = "c:/CellFogInfo.txt";
    // Where the smoke emitters and the fog grid come from (the map folder installs both); without
    // a factory the scene has no smoke emitters and an unbuildable grid.
    using SmokeEmittersFactory = std::unique_ptr<CTactSmokeEmitters> (*)(CTactScene& scene);
    using FogGridFactory = std::unique_ptr<CTactFogGrid> (*)();
    static void SetSmokeEmittersFactory(SmokeEmittersFactory factory);
    static void SetFogGridFactory(FogGridFactory factory);

    CTactScene();
    ~CTactScene() override;

    // --- life cycle and rendering -------------------------------------------------------------
    void Init(CTactGame* game, bool effects);
    virtual void CreateScene(bool effects);
    virtual void ResetRendering();
    // The minimap's playable area marked on the scene's meshes: every vertex inside the box (in x
    // and y; the height is taken as -10000 .. 10000) gets the colour (1, 1, 1, 1), every other one
    // (0, 0, 0, 0), through a colour component added where a mesh has none and a "defaultColor"
    // variant of its material; the meshes' boxes recomputed and their buffers uploaded.
    void MarkMinimapArea(const AABBox& area);
    void Render();
    // Applies the current vision mode to a node that has just been added.
    void OnNodeAdded(SceneNode* node) override;
    void PrepareNode(SceneNode* node) { OnNodeAdded(node); }
    void SetVisionMode(int mode);
    int GetVisionMode() const { return m_visionMode; }
    MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const override;

    // --- scene content ------------------------------------------------------------------------
    bool SetMainNode(SceneNode* node);
    SceneNode* GetMainNode() const { return m_mainNode; }
    void ReleaseMainNode();
    // Parent null: the scene root. Owner tag 1 on the new subtree; the node gets the vision mode.
    SceneNode* AddModelNode(SceneNode* parent, BasicModelBase* model, const Matrix4* matrix);
    SceneNode* AddModelByName(SceneNode* parent, const char* name);
    SceneNode* AddModelAt(SceneNode* parent, BasicModelBase* model, const Vector3& position);
    // The model's node tree, hidden and marked as BSP objects: read unshared, or shared with
    // render mode 0. Null when the file cannot be read.
    SceneNode* AddHiddenModel(const char* name, SceneNode* parent);
    SceneNode* AddStaticModel(const char* name, SceneNode* parent);
    // The model placed at the node's helper "point-f" (the node's own place without one), under the
    // root. Null for a missing model.
    SceneNode* AddModelAtHelper(SceneNode* node, BasicModelBase* model);
    // The shared particle definition of the file as a node at the position; null when none.
    SceneNode* AddParticle(SceneNode* parent, const char* name, const Vector3& position);
    // A model of a game object (parent null: the root) with the owner tag (0: none): drawn with
    // render mode 0 as a BSP object; an invisible one gets the material override and stays out of
    // the frustum culling. Null when the node cannot be made.
    SceneNode* AddObjectModel(SceneNode* parent, BasicModelBase* model, bool visible, int owner);
    // One of the three test particle systems (kind 0, 1, anything else) as an own, started
    // instance under the root, colliding with the scene; null when it cannot be read.
    SceneNode* AddTestParticle(int kind);
    // Decal nodes of the model's first material on the level around the point, appended to out;
    // drawn with render mode 0 as BSP objects, never frustum-culled. The count added.
    int AddDecals(std::vector<SceneNode*>& out, BasicModelBase* model, const Vector3& point, const Vector3& direction,
                  float size);
    // Nodes showing the model at the position under the root, its z axis turned onto the direction
    // (kept as it is for a zero direction) and scaled by size, appended to out. The count added.
    int PlaceModelInstances(std::vector<SceneNode*>& out, BasicModelBase* model, const Vector3& position,
                            const Vector3& direction, float size);
    void DeleteNode(SceneNode* node);
    SceneNode* GetParentNode(SceneNode* node) const;
    bool GetNodeBox(SceneNode* node, AABBox& out) const;
    SceneNode* AsParticleNode(SceneNode* node) const;
    ZUNUNodeTag* GetNodeInfo(SceneNode* node) const;
    // The node's info when its third word is set, else the first such below it depth first.
    ZUNUNodeTag* FindNodeInfo(SceneNode* node) const;
    // Hides every node below (and at) node named "level_" + a number >= level; ShowLevelsUpTo
    // shows those with a number <= level.
    void HideLevelsFrom(SceneNode* node, int level);
    void ShowLevelsUpTo(SceneNode* node, int level);

    // --- cameras and queries ------------------------------------------------------------------
    int AddActiveCamera(SceneCamera* camera);   // the scene takes the camera; its index, or -1
    // A rectangle from the window's top left as the active camera's viewport.
    void SetCameraViewport(int x, int y, int width, int height) { SetViewport(x, y, width, height); }
    void SetActiveCamera(int index);
    SceneCamera* GetActiveCamera() const;
    void UpdateSceneBox();
    AABBox GetSceneBox() const;
    bool GetPickSegment(float u, float v, Vector3& start, Vector3& end) const;
    SceneNode* IntersectSegment(const Vector3& start, const Vector3& end, Vector3* outPoint, int* outIndex) const;
    SceneNode* IntersectSegmentEx(const Vector3& start, const Vector3& end, Vector3* outPoint, Vector3* scratch,
                                  int* outIndex) const;
    SceneNode* IntersectSegmentNodes(const Vector3& start, const Vector3& end, Vector3* outPoint,
                                     int* outIndex) const;
    SceneNode* QueryBSPNodes(const Vector3& start, const Vector3& end, Vector3* outPoint, int* outFlags,
                             const std::vector<int>& filter, int mode) const;
    // Tests (p0, p1), (p1, p2), ... in order; true at the first hit with its point and index.
    bool IntersectPolyline(const std::vector<Vector3>& points, Vector3* outPoint, int* outIndex) const;

    // --- holes and effects --------------------------------------------------------------------
    void LoadHoleModels();
    bool HasHoleShape(int kind) const;
    // The faces cut into the level by hole shape kind placed by matrix at the node; 0 when nothing
    // was cut or the shape is missing.
    int MakeHole(int kind, SceneNode* node, const Matrix4* matrix, Vector3* out);
    AABBox GetHoleBox(int kind) const;   // an empty box for a missing shape
    // Without GPU programs of kind 4 the "ground_blend3_ga" materials take their vertex-alpha form.
    void ApplyGroundBlendFallback();
    // The generator bakes the scene's lightmaps for the times of day asked (flags 128 day, 256
    // night, 512 twilight; "^work/lmap", modes 0 and 1), and adds its area meshes (mode 0).
    static constexpr int LIGHTMAP_DAY = 128;
    void ComputeLightmaps(CTactSceneGeneratorSeam& generator, int times = LIGHTMAP_DAY);
    void AddGeneratorAreas(CTactSceneGeneratorSeam& generator);
    // The smoke emitters, made on first call and bound to this scene; null without a factory.
    CTactSmokeEmitters* GetSmokeEmitters();
    // A tracer from the node's helper "point-f" to target: the particle definition stretched or
    // aimed along the segment, shortened at the scene box and to 15,000 units. Null when the
    // particle cannot be had or the target lies at the start.
    SceneNode* EmitTracer(SceneNode* node, const char* particleName, const Vector3& target);

    // --- fog grid and debug -------------------------------------------------------------------
    bool BuildFogGrid();
    void UpdateFogGrid();
    void ResetFogGrid();
    void DumpFogGrid();
    CTactFogGrid* GetFogGrid() const { return m_fogGrid.get(); }
    void ToggleContactLines() { m_drawContactLines = !m_drawContactLines; }
    void TogglePhysicsLines() { m_drawPhysicsLines = !m_drawPhysicsLines; }
    void ToggleEdgeTrees() { m_drawEdgeTrees = !m_drawEdgeTrees; }
    void ToggleNodeOutlines() { m_drawNodeOutlines = !m_drawNodeOutlines; }
    void ToggleFogGridDrawing() { m_drawFogGrid = !m_drawFogGrid; }
    bool IsEffectsEnabled() const { return m_effectsEnabled; }
    // The scene's effect settings: numbered float values the effects of the scene read (an index
    // outside them is ignored and reads 0).
    static constexpr int EFFECT_SETTING_COUNT = 32;
    void SetEffectSetting(int index, float value)
    {
        if (index >= 0 && index < EFFECT_SETTING_COUNT)
            m_effectSettings[size_t(index)] = value;
    }
    float GetEffectSetting(int index) const
    {
        return index >= 0 && index < EFFECT_SETTING_COUNT ? m_effectSettings[size_t(index)] : 0.0f;
    }
    bool IsDrawingContactLines() const { return m_drawContactLines; }
    bool IsDrawingPhysicsLines() const { return m_drawPhysicsLines; }
    bool IsDrawingEdgeTrees() const { return m_drawEdgeTrees; }
    bool IsDrawingNodeOutlines() const { return m_drawNodeOutlines; }
    bool IsDrawingFogGrid() const { return m_drawFogGrid; }
    // The debug console's switches of this scene that the engine scene keeps no state of: node
    // boxes, the shadow texture's mode, the lights shown, the shader lights and the normal-map
    // mode (0 simple, 1 SmartGAMA).
    struct SDebugSwitches
    {
        bool nodeBoxes = false;
        bool shadowTextureMode = false;
        bool lightsShown = false;
        bool shaderLights = false;
        int32_t normalMapMode = 0;
    };
    SDebugSwitches& GetDebugSwitches() { return m_debugSwitches; }
    // The BSP debug display's depth (-1: every level).
    void SetBSPDrawDepth(int depth) { m_bspDrawDepth = depth; }
    int GetBSPDrawDepth() const { return m_bspDrawDepth; }
    int GetBSPDrawMode() const { return m_bspDrawMode; }

private:
    SDebugSwitches m_debugSwitches;
    // The model of the file as a node tree under parent (the root when null); the load's reference
    // is given back. Null when the file cannot be read.
    SceneNode* AddLoadedModel(const char* name, SceneNode* parent, bool shared);
    void LeaveVisionMode(int mode);
    void EnterVisionMode(int mode);
    // The start point of a tracer: the world position of the node's helper "point-f".
    Vector3 TracerStart(SceneNode* node) const;
    void DrawDebugOverlays();

    int m_visionMode = VM_NORMAL;
    bool m_effectsEnabled = false;
    std::array<float, EFFECT_SETTING_COUNT> m_effectSettings{};
    CTactGame* m_game = nullptr;   // not owned
    bool m_drawContactLines = false;
    bool m_drawPhysicsLines = false;
    bool m_drawEdgeTrees = false;
    bool m_drawNodeOutlines = false;
    std::array<BasicModelBase*, HOLE_SHAPES> m_holeModels{};        // own copies; released with the scene
    std::array<std::unique_ptr<BSPTree>, HOLE_SHAPES> m_holeBSP;
    SceneNode* m_mainNode = nullptr;   // the scene's
    bool m_drawFogGrid = false;
    std::unique_ptr<CTactSmokeEmitters> m_smokeEmitters;
    std::unique_ptr<CTactFogGrid> m_fogGrid;
};
