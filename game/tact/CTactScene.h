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
class SceneCamera;
struct ZUNUNodeTag;

// The free segment walk of a scene: every BSP node's test with shared outputs (hidden nodes too);
// the last node that reported a hit, which holds the nearest; null when none. outIndex ends as the
// hit's surface material, -1 on a miss.
SceneNode* IntersectSegmentAll(UScene* scene, const Vector3& start, const Vector3& end, Vector3* outPoint,
                               int* outIndex);

class CTactScene : public CSceneObject
{
public:
    static constexpr int HOLE_SHAPES = 4;
    static constexpr const char* const HOLE_FILES[HOLE_SHAPES] = {
        "Tactical/Models/diry/cihla-05-05-05.TXT", "Tactical/Models/diry/cihla-1-1-1.TXT",
        "Tactical/Models/diry/cihla-1-1-2.TXT", "Tactical/Models/diry/hole-big.TXT"};
    enum VisionMode { VM_NORMAL, VM_LOS, VM_ENEMY, VM_INFRA, VM_NIGHT, VM_PSI, VM_SMART_GAMMA };
    static constexpr float TRACER_MAX_LENGTH = 15000.0f;

    CTactScene();
    ~CTactScene() override;

    // --- life cycle and rendering -------------------------------------------------------------
    void Init(CTactGame* game, bool effects);
    virtual void CreateScene(bool effects);
    virtual void ResetRendering();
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
    // A tracer from the node's helper "point-f" to target: the particle definition stretched or
    // aimed along the segment, shortened at the scene box and to 15,000 units. Null when the
    // particle cannot be had or the target lies at the start.
    SceneNode* EmitTracer(SceneNode* node, const char* particleName, const Vector3& target);

    // --- fog grid and debug -------------------------------------------------------------------
    bool BuildFogGrid();
    void UpdateFogGrid() {}
    void ResetFogGrid();
    void ToggleContactLines() { m_drawContactLines = !m_drawContactLines; }
    void TogglePhysicsLines() { m_drawPhysicsLines = !m_drawPhysicsLines; }
    void ToggleEdgeTrees() { m_drawEdgeTrees = !m_drawEdgeTrees; }
    void ToggleNodeOutlines() { m_drawNodeOutlines = !m_drawNodeOutlines; }
    void ToggleFogGridDrawing() { m_drawFogGrid = !m_drawFogGrid; }
    bool IsEffectsEnabled() const { return m_effectsEnabled; }

private:
    // The model of the file as a node tree under parent (the root when null); the load's reference
    // is given back. Null when the file cannot be read.
    SceneNode* AddLoadedModel(const char* name, SceneNode* parent, bool shared);
    void LeaveVisionMode(int mode);
    void EnterVisionMode(int mode);
    // The start point of a tracer: the world position of the node's helper "point-f".
    Vector3 TracerStart(SceneNode* node) const;

    int m_visionMode = VM_NORMAL;
    bool m_effectsEnabled = false;
    CTactGame* m_game = nullptr;   // not owned
    bool m_drawContactLines = false;
    bool m_drawPhysicsLines = false;
    bool m_drawEdgeTrees = false;
    bool m_drawNodeOutlines = false;
    std::array<BasicModelBase*, HOLE_SHAPES> m_holeModels{};        // own copies; released with the scene
    std::array<std::unique_ptr<BSPTree>, HOLE_SHAPES> m_holeBSP;
    SceneNode* m_mainNode = nullptr;   // the scene's
    bool m_drawFogGrid = false;
};
