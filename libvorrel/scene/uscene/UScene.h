#pragma once

// The engine's 3D scene. It owns two node trees (the scene root "#SceneRoot", culled against the
// view frustum, and the hidden sky-box root "#SkyBoxRoot", which follows the camera), the cameras
// (index = camera id, one current or -1), the render-mode slots that nodes select, the light setup
// whose two directional lights reach the shaders as parameters of the "outdoorLight" effect, the
// scene bounding box and the per-view visibility data of the renderer (32 views; view 0 is the main
// view). Rendering needs the GL context of the active window to be current. Failures are returned as
// -1, null or false. Main thread only; nothing is locked.

#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/core/math/AABBox.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/scene/uscene/FaceTree.h"
#include "olk/CAString.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class BasicModelBase;
class BSPTree;
struct BSPSurface;
class OrthoFrustumSupplier;
class SceneShadowMap;
class DesktopWnd;
class FrustumQuickTest;
class Loader;
class MDSOutStream;
class MaterialManager;
class Matrix4;
class MemoryUsageReport;
class MeshBase;
class ODEPhysics;
class SceneCamera;
class SceneNode;
class Vector2;
struct VertexAttribRequest;
struct ViewVolume;
namespace olk { class CLocString; }

struct LightSetup
{
    LightSetup();
    void Assign(const LightSetup& other) { *this = other; }

    int lightingOn;
    float dirL0[4];
    float dirL1[4];
    float colorL0[4];
    float colorL1[4];
    float ambientColor[4];
    float furtherColor1[4];
    float furtherColor2[4];
};

struct RenderModeSlot
{
    int flags = 0;
    float rgba[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

// Describes how RenderView clears before it draws.
struct ClearDescriptor
{
    static constexpr uint8_t CLEAR_COLOR = 0x1;
    static constexpr uint8_t CLEAR_DEPTH = 0x2;
    static constexpr uint8_t CLEAR_STENCIL = 0x4;

    uint8_t clearFlags = 0;
    uint8_t colorMask = 15;   // bits 0..3: red, green, blue, alpha
    float color[4] = {0, 0, 0, 0};
    float depth = 1.0f;
    int stencil = 0;
};

// An object to carve into the scene's BSP trees: its own tree (in object space, placed by transform),
// the node whose meshes it stores, and the owner its surfaces are drawn for.
struct BSPObjectInsertion
{
    SceneNode* object = nullptr;
    int faceMaterial = -1;
    int kindFilter = -1;                     // -1: every kind of solid is carved
    BSPTree* tree = nullptr;                 // not owned; carved into the last tree it meets
    SceneNode* owner = nullptr;
    const Matrix4* transform = nullptr;      // null: identity
    Vector3* centre = nullptr;               // out, may be null: the centre of the stored triangles
};

class UScene
{
public:
    static constexpr int VIEW_COUNT = 32;

    struct CameraEntry
    {
        SceneNode* node = nullptr;        // not owned; its world matrix follows the camera's view
        SceneCamera* camera = nullptr;    // owned
    };
    struct TransparentEntry
    {
        SceneNode* node;
        float distanceSq;
    };
    struct DebugPoint
    {
        Vector3 position;
        float rgb[3];
        int framesLeft;
    };
    struct DebugLine
    {
        Vector3 from;
        Vector3 to;
        float rgb[3];
        int framesLeft;
    };
    struct ShadowReceiver
    {
        SceneNode* leaf;
        int materialId;
        int parameterIndex;
    };
    struct CullContext
    {
        const ViewVolume* frustum;        // null: everything visible
        int view;
        bool restrict;
        UScene* scene;
        bool cullUnflagged;
        SceneNode* (*setVisibility)(SceneNode* node, int view, bool visible);
        const FrustumQuickTest* quick = nullptr;   // a first answer for frustum, when made for it
    };
    using CullFunction = bool (*)(void* context, SceneNode* node);
    using SetVisibilityFunction = SceneNode* (*)(SceneNode* node, int view, bool visible);

    UScene();
    virtual ~UScene();
    UScene(const UScene&) = delete;
    UScene& operator=(const UScene&) = delete;

    // --- virtual operations ----------------------------------------------------------------------
    virtual int ClassQuery() const { return 0; }
    virtual int RenderOpaquePass(bool skipBlended, int view, bool depthOnly);   // 0
    virtual int RenderTransparentPass(int view);                                // 0
    virtual MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const;
    virtual BSPTree* CreateBSPTree() const;   // a new empty tree of the scene's kind, owned by the caller
    virtual void RenderShadowMap();            // the depth pass of the frame into the shadow texture

    // --- scene files ----------------------------------------------------------------------------
    // Writes go to the working directory (the scene file, "%s.mat", "%s.optm" and the tree files beside it);
    // reads come from the global archive. 0, or -1 (reported) on failure; a failed load keeps what it
    // read. Saving numbers the saved nodes 1, 2, … in walk order: that becomes their stream ids.
    virtual int Save(const char* fileName, bool binary, SceneNode* root);
    virtual int Load(const char* fileName, const char* materialsOverride);
    virtual int SaveState(MDSOutStream& out, bool binary, SceneNode* root);
    virtual int LoadState(Loader& loader, const char* materialsOverride);
    virtual SceneNode* CreateNodeFromRecord(Loader& loader);   // a new empty node; null for other words
    int WriteMaterialLists(MDSOutStream& out, std::vector<int>& materials, std::vector<int>& dummies,
                           SceneNode* root);
    int ReadMaterialLists(Loader& loader, std::vector<int>& materials, std::vector<int>& dummies);
    // The OPTIMIZED_MESHES_ARRAY block of the optimized meshes the save of root writes (all of them for
    // the scene root or null); MAT_ID_REF takes positions[counter], positions[counter + 1], …; 0.
    int WriteOptimizedMeshes(MDSOutStream& out, const std::vector<int>& positions, int counter, SceneNode* root);
    // Appends the block's meshes to the optimized meshes and rebuilds the face tree's buckets; ids maps
    // material-file positions to material ids (may be null). -1 (reported, nothing added) on failure.
    int ReadOptimizedMeshes(Loader& loader, const std::vector<int>* ids);
    void AdoptLoadedTree(BSPTree* tree) { m_loadedTrees.push_back(tree); }   // the scene deletes it
    // Takes a tree the caller is about to delete out of the scene's own trees, loaded or built.
    void ForgetTree(const BSPTree* tree);

    // --- lifecycle and name ----------------------------------------------------------------------
    void SetName(const char* name) { m_name = name; }
    const char* GetName() const { return m_name.c_str(); }
    void SetLayerMode(bool mode);
    bool GetLayerMode() const { return m_layerMode; }

    // --- cameras ---------------------------------------------------------------------------------
    int AddCamera(SceneCamera* camera, SceneNode* node);   // the scene owns the camera; its index
    // Removes the entry (the camera is not deleted). Removing the current camera makes camera 0
    // current, or -1 when the list becomes empty; otherwise the current index is left as it is.
    void RemoveCamera(int index);
    void SetActiveCamera(int index);
    void UpdateCamera(int step);
    int ApplyCameraTransform();                    // -1 without a current camera
    int CaptureCameraMatrices();                   // -1 without a current camera
    void NotifyCameraChanged(int index, unsigned viewMask);
    SceneCamera* GetCurrentCamera() const;
    int GetCurrentCameraIndex() const { return m_currentCamera; }
    int GetCameraCount() const { return static_cast<int>(m_cameras.size()); }
    SceneCamera* GetCamera(int index) const;       // null outside the list

    // --- render-mode slots and effects -----------------------------------------------------------
    void SetColorModifierCount(int n);
    // Both change nothing for a slot outside the slots; the clear then answers null.
    void SetColorModifier(int slot, int flags, const float* rgba);
    RenderModeSlot* ClearColorModifierFlags(int slot, int flags);
    int GetColorModifierCount() const { return m_slotCount; }
    const RenderModeSlot* GetColorModifier(int slot) const;   // null outside the slots
    void SetEffectEnabled(int effectId, bool on);
    void SetAllEffectsEnabled(bool on);

    // --- nodes -----------------------------------------------------------------------------------
    SceneNode* CreateNodeOfType(unsigned type);    // null for an unknown type word
    SceneNode* CreateNodeForModel(BasicModelBase* model);
    SceneNode* CreateModelNode(SceneNode* parent, BasicModelBase* model, const Matrix4* localMatrix,
                               int helperIndex, bool dynamic);
    SceneNode* CreateLeaf(SceneNode* parent, MeshBase* mesh, int materialId, const Matrix4* matrix,
                          int helperIndex);
    SceneNode* AddHelperNode(SceneNode* modelNode, const char* helperName, BasicModelBase* model,
                             const Matrix4* matrix);   // null when the node lacks the helper
    void AddNode(SceneNode* node, const Matrix4* matrix);
    // Moves the other scene's root (now a child of parent, the scene root when null), its BSP nodes,
    // trees, face-tree buckets and optimized meshes into this scene; the matrix (may be null) moves
    // the other's trees and optimized meshes. The other scene may be deleted afterwards. Returns the
    // moved root; null when other is null, this scene or without a root.
    SceneNode* MergeScene(SceneNode* parent, UScene* other, const Matrix4* matrix);
    // Decal meshes of every BSP tree around position, sized by the model's box in x and y and drawn
    // with its first material, become dynamic model nodes under the node that owns the cut region
    // (the tree's own node when the tree names none); each new node is appended to result.
    void AddModelDecal(std::vector<SceneNode*>& result, BasicModelBase* model, const Vector3* position,
                       Vector3* direction, float scale);
    void RebuildBSPTrees();                        // every tree of the scene root's walk recomputes its cells
    SceneNode* FindNodeByName(const char* name) const;   // the scene root's tree only
    SceneNode* FindNodeEntry(int streamId) const;        // null for 0, absent ids and an empty table
    SceneNode* GetSceneRoot() const { return m_sceneRoot; }
    SceneNode* GetSkyBoxRoot() const { return m_skyBoxRoot; }

    // --- queries, time -------------------------------------------------------------------------
    bool UpdateBoundingBox();                      // false, box unchanged, when no node qualifies
    const AABBox& GetBoundingBox() const { return m_box; }
    void ProjectPoint(const Vector3& point, float* x, float* y, float* depth) const;   // needs a camera
    bool ScreenRay(float u, float v, Vector3* origin, Vector3* point) const;          // needs a camera
    SceneNode* PickNode(float u, float v, Vector3* hit);
    // The segment from the current camera through the normalised screen point (u, v), clipped to the
    // scene box; false without a camera or when the ray misses the box (UScene_Picking.cpp).
    bool GetPickSegment(float u, float v, Vector3* start, Vector3* end) const;
    // The segment test of every BSP node in list order with shared outputs: a node writes them only
    // for a hit nearer than the one stored, so the last node that reports a hit has the nearest.
    // flags starts at -1 and ends as the surface material of the hit; scratch receives the normal.
    // mode 1 tests hidden nodes too, mode 0 lets them pass. The last node that reported, or null.
    SceneNode* IntersectSegmentList(const Vector3& start, const Vector3& end, Vector3* point, Vector3* scratch,
                                    int* flags, int mode);
    // IntersectSegmentList with mode 0 and a scratch of its own.
    SceneNode* IntersectSegmentObjects(const Vector3& start, const Vector3& end, Vector3* point, int* flags);
    // The same walk with the filtered test: surfaces whose material is in the filter let the
    // segment pass. The last node that answered, or null.
    SceneNode* QueryObjects(const Vector3& start, const Vector3& end, Vector3* point, int* flags,
                            const std::vector<int>& filter, int mode);
    // Cuts a hole: the hole's tree (placed by matrix) is carved out of every BSP node with solids of
    // the kind whose box meets it, the hole model's meshes stored as the rim's surfaces for owner.
    // The tree is used up. The number of triangles stored over all nodes; 0 when nothing was cut.
    // centre (may be null) receives the centre of the stored triangles.
    int CutHole(BasicModelBase* holeModel, int faceMaterial, int kind, BSPTree* tree, SceneNode* owner,
                const Matrix4* matrix, Vector3* centre);
    int FindBSPRegion(const Vector3& point) const;
    // True at the first BSP node, in list order, whose solids of the material type the segment
    // passes through; disabled nodes never count, hidden ones when includeHidden is set.
    bool SegmentCrossesMaterial(const Vector3& from, const Vector3& to, int type, bool includeHidden) const;
    // The segment from..to against the BSP trees of every BSP node: true on a hit, with the nearest
    // hit point and its surface normal (world coordinates); the outputs are untouched on a miss.
    virtual bool IntersectSegment(const Vector3& from, const Vector3& to, Vector3* hit, Vector3* normal);
    // Texture animations and the shader clock by the whole time, particle systems by at most 300 ms,
    // physical systems and the physics world in steps of at most 60 ms.
    void Advance(int milliseconds);
    void StepPhysics(int milliseconds);
    const Vector3& GetEyePosition() const { return m_eye; }
    ODEPhysics* GetPhysics() const { return m_physics; }   // owned; bound to this scene

    // --- rendering -------------------------------------------------------------------------------
    void RenderScene();
    void SaveGLState(float viewport[4]);
    void RestoreGLState(const float viewport[4]);
    void CullView(int view, CullFunction cull, SetVisibilityFunction setVisibility);
    static bool CullNode(void* context, SceneNode* node);
    static SceneNode* SetNodeVisibility(SceneNode* node, int view, bool visible);
    void FillViewBatches(unsigned viewMask);
    void RenderView(DesktopWnd* window, int view, const ClearDescriptor& clear);   // null: the main window
    void RenderSkyBox(int view);
    void BuildTransparentList(std::vector<TransparentEntry>& list, int view);
    const std::vector<TransparentEntry>& GetTransparentList(int view) const { return m_transparent[view]; }
    void EndFrame();
    void DrawFullscreenQuad(DesktopWnd* window, int materialId);
    void DrawDebug();
    void AddDebugPoint(const Vector3& position, float r, float g, float b, int frames);
    void AddDebugLine(const Vector3& from, const Vector3& to, float r, float g, float b, int frames);
    size_t GetDebugPointCount() const { return m_debugPoints.size(); }
    size_t GetDebugLineCount() const { return m_debugLines.size(); }
    int CountVisibleMeshNodes() const;
    int CountMeshNodes(bool layer) const;
    int CountTriangles(bool layer) const;
    // The statistics line in hypertext markup, in text's key and wide text. The optimized ranges are
    // those of the draw lists of all views; the other counts of what is seen are view 0's.
    void DrawStatistics(olk::CLocString& text) const;
    void SetShowStatistics(bool on) { m_showStatistics = on; }
    // The BSP debug display: whether trees are drawn. When shown, every tree of the scene root's
    // nodes takes the draw mode, the depth (-1: every level) and the two switches. Returns show.
    bool SetBSPDisplay(bool show, int drawMode, int drawDepth, bool switch1, bool switch2);
    void SetBSPDisplayIndex(int index) { m_bspDisplayIndex = index; }   // -1: every tree
    bool GetShowStatistics() const { return m_showStatistics; }
    void ResetObjectInputs();
    void SetShowLights(bool on) { m_showLights = on; }
    bool IsVisibilityChanged() const { return m_visibilityChanged; }

    // Process-wide switches of the passes.
    static void SetNoDepthTest(bool on) { s_noDepthTest = on; }
    static bool IsNoDepthTest() { return s_noDepthTest; }
    static void SetDrawAllTransparent(bool on) { s_drawAllTransparent = on; }
    static bool IsDrawAllTransparent() { return s_drawAllTransparent; }

    // --- lighting --------------------------------------------------------------------------------
    void SetLighting(const LightSetup* setup);
    void ToggleLighting();
    void ApplyLighting(SceneNode* subtree);
    void ApplyLightingToMaterials(BasicModelBase* model);
    // Each material of the model becomes its outdoor-lit variant: the effect "outdoorLight" with
    // the scene's "wDirL0", "wDirL1", "colorL0", "colorL1" and "ambientColor".
    void ApplyOutdoorLightMaterials(BasicModelBase* model) { ApplyLightingToMaterials(model); }
    void ApplyViewerLight(SceneNode* subtree);
    const LightSetup& GetLightSetup() const { return m_lights; }
    int MakeLitVariant(int materialId, bool viewerLight);   // the lit copy of a material; -1 when unreadable

    // --- face tree and optimized meshes (UScene_FaceTree.cpp, UScene_OptimizedMeshes.cpp) -------
    // Builds the node's BSP tree from the triangles of the model nodes of the layer (layer 1: nodes
    // with the layer flag) below it, one face region per model node and kind; false when the tree's
    // leaves could not all be filled unambiguously.
    bool BuildFaceTree(SceneNode* node, int layer, const FaceTreeKind* kinds, int kindCount, int parameter);
    // Mode 0 keeps the leaves' meshes; 1 releases them; 2 also disables the replaced nodes; 3 deletes
    // them. source may be null.
    void BuildOptimizedMeshes(int mode, const std::vector<OptimizedMeshSource>* source, int parameter,
                              bool skipBlended);
    void ClearOptimizedData(bool withOrder);
    void ClearFaceTree();
    void RemoveBSPTrees();
    // Takes over the entries (their meshes and material references) and the bucket array (new[] of
    // count vectors); the entries held before are destroyed; null meshes empties the list.
    void SetOptimizedData(const std::vector<OptimizedMeshEntry>* meshes, std::vector<int>* buckets, int count,
                          const int* order, int length);
    int RebuildBucketOrder();
    bool MoveMeshToBucket(int bucket, int position, int materialId);
    // map: one entry per optimized mesh before the merge, its new index and vertex offset.
    void MergeOptimizedMeshes(std::vector<OptimizedMeshRemap>& map);
    void ClearDirtyDrawLists();
    // Draws the batch and the following ones of the same mesh and slot, or (batch null) the entry's
    // draw list. Returns the first batch after the run (null at the end or without a batch).
    const BSPSurface* DrawOptimizedMesh(OptimizedMeshEntry& entry, int list, int arrayFlags, const int* unitMap,
                                        const BSPSurface* batch, const std::vector<VertexAttribRequest>* requests);
    void DrawOptimizedMeshes(int view, bool depthOnly);
    void DrawBatchList(const BSPSurface* first);
    void BuildContactFaces(const std::vector<ContactFaceMaterial>& materials);
    // Carves the object's tree into the BSP trees it meets (those with kind-2 solids) and stores the
    // object's meshes as surfaces there; the number of triangles stored (UScene_Objects.cpp).
    int InsertBSPObject(const BSPObjectInsertion& request);
    // The buckets grow to count (new ones empty); nothing when there are that many already.
    void GrowBuckets(int count);
    std::vector<int>* GetBuckets() { return m_buckets; }
    std::vector<OptimizedMeshEntry>& GetOptimizedMeshes() { return m_optimizedMeshes; }
    const std::vector<int>* GetBuckets() const { return m_buckets; }
    int GetBucketCount() const { return m_bucketCount; }
    const std::vector<int>& GetBucketOrder() const { return m_bucketOrder; }
    const BSPSurface* GetBatchList(int view) const { return m_batchHeads[view]; }
    // The number of draw-list rows: max(slot count, 1).
    int GetDrawListSlots() const { return m_slotCount > 1 ? m_slotCount : 1; }
    RenderModeSlot* SlotAt(int slot);   // null outside the slots

    // --- shadow map (UScene_ShadowMap.cpp) ----------------------------------------------------------
    void CreateShadowResources();
    void UpdateShadowReceivers();
    void ReleaseShadowTexture();
    void DrawShadowDebug();
    void AimShadowCamera();
    void SetShadowBox(const AABBox& box);
    void ComputeBoundingBox(int view, AABBox& out);
    void ApplyShadowVariant(SceneNode* node);
    bool IsShadowsOn() const { return m_shadowsOn; }
    void SetShowShadowMap(bool on);
    bool IsShowShadowMap() const;
    const SceneShadowMap* GetShadowMap() const { return m_shadow.get(); }
    OrthoFrustumSupplier* GetShadowCamera() const;
    const std::vector<ShadowReceiver>& GetShadowReceivers() const { return m_shadowReceivers; }

    // --- links for the nodes ---------------------------------------------------------------------
    bool HasFaceTree() const { return m_buckets != nullptr; }
    bool HasShadowResources() const { return m_shadowResourcesMade; }
    std::vector<SceneNode*>& GetBSPNodes() { return m_bspNodes; }
    void AddShadowReceiver(SceneNode* leaf, int materialId, int parameterIndex);
    void RemoveShadowReceiver(SceneNode* leaf);
    int GetShadowVariant(int materialId);          // -1 while the scene has no shadow texture
    void RegisterBSPObject(SceneNode* node);
    void UnregisterBSPObject(SceneNode* node);

protected:
    // Lays the statistics line out 1,024 pixels wide in the main window's font and draws it at (10, 50)
    // in window pixels; nothing without a shown window.
    static void DrawStatisticsText(const olk::CLocString& text);

    // One physics step; true when no particle system used physics. The base has no physical systems.
    virtual bool PhysicsStep(int milliseconds, bool last);
    int LitVariant(int materialId, bool viewerLight);   // -1 when the material cannot be read
    // A node's user-data slot: its size (0 for a plain value) and the value or owned block of bytes.
    static int& NodeDataSize(SceneNode* node);
    static uintptr_t& NodeData(SceneNode* node);

    olk::CAString m_name;
    ODEPhysics* m_physics = nullptr;         // owned
    std::vector<BSPTree*> m_loadedTrees;     // owned: the trees scene files gave the nodes
    std::vector<int>* m_buckets = nullptr;   // the face tree: optimized-mesh indices per material id
    int m_bucketCount = 0;
    std::vector<int> m_bucketOrder;          // buckets in drawing order
    std::vector<OptimizedMeshEntry> m_optimizedMeshes;
    BSPSurface* m_batchHeads[VIEW_COUNT] = {};   // blended surfaces and objects of each view
    std::vector<BSPTree*> m_faceTrees;       // the trees BuildFaceTree made, deleted with the scene
    RenderModeSlot* m_slots = nullptr;       // owned, m_slotCount entries
    int m_slotCount = 0;
    std::vector<std::pair<SceneNode*, int>> m_nodeIds;   // sorted by stream id
    SceneNode* m_sceneRoot = nullptr;        // owned
    SceneNode* m_skyBoxRoot = nullptr;       // owned
    std::vector<CameraEntry> m_cameras;
    int m_currentCamera = -1;
    std::vector<TransparentEntry> m_transparent[VIEW_COUNT];
    bool m_visibilityChanged = true;
    bool m_layerMode = false;
    bool m_showBSPTrees = false;
    bool m_showStatistics = false;
    bool m_showLights = false;
    int m_bspDisplayIndex = -1;
    AABBox m_box;
    std::vector<SceneNode*> m_bspNodes;
    std::vector<DebugPoint> m_debugPoints;
    std::vector<DebugLine> m_debugLines;
    bool m_debugAged = false;                // the debug display counted its items down this frame
    bool m_shadowsOn = false;
    bool m_shadowResourcesMade = false;
    int m_shadowEffect = -1;
    std::vector<ShadowReceiver> m_shadowReceivers;
    std::unique_ptr<SceneShadowMap> m_shadow;   // light camera, texture and target once made
    Vector3 m_eye{0.0f, 0.0f, 0.0f};
    LightSetup m_lights;
    int m_objectInputSets = -1;              // texture-coordinate sets of the context; -1 not asked yet

    static bool s_noDepthTest;
    static bool s_drawAllTransparent;

    friend class SceneNode;
};
