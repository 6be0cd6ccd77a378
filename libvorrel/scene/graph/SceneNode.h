#pragma once

// The element of a scene graph: a type word, a flag word, an optional local matrix with cached world
// and inverse-world matrices, names, owned children, per-view visibility and re-cull masks, hidden
// and disabled marks with their effective values over the ancestors, a box in the node's own
// coordinates and the links to a BSP tree. A node owns its children and deletes them; it never
// unlinks itself from its parent (callers detach it first). Main thread only.

#include "libvorrel/bsp/BSPRecords.h"   // the entries of the conversion table
#include "libvorrel/core/math/AABBox.h"
#include "olk/CAString.h"

#include <cstdint>
#include <vector>

class BasicModelBase;
class BSPTree;
class LightMapBase;
struct BSPContact;
struct BSPSphereContact;
class Loader;
class Matrix4;
class MDSOutStream;
class MemoryUsageReport;
struct SceneNodeLoadArgs;
struct SceneNodeSaveArgs;
struct SceneRayQuery;
class UScene;
class Vector2;
class Vector3;

class SceneNode
{
public:
    // Type words; bit 0x2 carries a mesh, (type & 0xa) == 0xa is a model leaf.
    static constexpr unsigned TYPE_NODE = 1;
    static constexpr unsigned TYPE_DUMMY_LEAF = 2;
    static constexpr unsigned TYPE_DUMMY_NODE = 4;
    static constexpr unsigned TYPE_MODEL_LEAF = 10;
    static constexpr unsigned TYPE_MODEL_NODE = 20;
    static constexpr unsigned TYPE_PARTICLE = 32;
    static constexpr unsigned TYPE_LIGHT = 64;
    static constexpr unsigned TYPE_PARTICLE_SYSTEM = 128;

    // Flag word.
    static constexpr unsigned FLAG_OPAQUE = 0x1;
    static constexpr unsigned FLAG_NO_DEPTH_TEST = 0x2;
    static constexpr unsigned FLAG_KEEP_FINISHED = 0x4;
    static constexpr unsigned FLAG_TRANSPARENT_WALK = 0x8;
    static constexpr unsigned FLAG_CLOCKWISE = 0x10;
    static constexpr unsigned FLAG_LAYER = 0x20;
    static constexpr unsigned FLAG_TRANSIENT = 0x40;
    static constexpr unsigned FLAG_BSP_OBJECT = 0x80;
    static constexpr unsigned FLAG_OPTIMIZABLE = 0x100;
    static constexpr unsigned FLAG_FRUSTUM_CULLED = 0x200;
    static constexpr unsigned FLAG_MATERIAL_OVERRIDE = 0x400;
    static constexpr unsigned FLAG_NOT_IN_RESTRICTED_CULL = 0x800;
    static constexpr unsigned FLAG_DEPTH_WRITE = 0x1000;
    static constexpr unsigned FLAG_DEPTH_LEQUAL = 0x2000;
    static constexpr unsigned FLAG_AS_TRANSPARENT = 0x4000;
    static constexpr unsigned FLAG_BSP_ELIGIBLE = 0x8000;
    static constexpr unsigned FLAG_MARK_10000 = 0x10000;
    static constexpr unsigned FLAG_DYNAMIC = 0x20000;
    static constexpr unsigned FLAG_POLYGON_OFFSET = 0x40000;
    static constexpr unsigned FLAG_IN_BSP = 0x80000;
    static constexpr unsigned NEW_NODE_FLAGS = 0x18000;

    static constexpr unsigned ALL_VIEWS = 0xffffffffu;

    // A full walk ignores the result; a pruning walk descends only when it is true.
    using Visitor = bool (*)(void* argument, SceneNode* node);

    SceneNode();
    virtual ~SceneNode();
    SceneNode& operator=(const SceneNode&) = delete;

    // --- virtual operations ------------------------------------------------------------------
    virtual SceneNode* Clone() const;                     // a new unattached copy with cloned children
    virtual void UpdateMatrices();
    virtual int SetSourceFile(const char* name);          // 0; the model-node kinds load the file
    virtual void SetSource(BasicModelBase* source);       // nothing on a plain node
    virtual int ReservedQuery1() const { return 0; }
    virtual int ReservedQuery2() const { return 0; }
    virtual int ReservedQuery3() const;                   // OR over the children
    virtual void Walk(void* argument, Visitor visitor, bool recursive);
    virtual void WalkPruned(void* argument, Visitor visitor);
    virtual MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const;
    // The node's record in a scene file and the CHILDS block; 0, or -1 (reported) when a record or a
    // tree file cannot be read or written. A node with FLAG_TRANSIENT writes nothing.
    virtual int Save(MDSOutStream& out, SceneNodeSaveArgs& args);
    virtual int Load(Loader& loader, SceneNodeLoadArgs& args);
    int SaveChildren(MDSOutStream& out, SceneNodeSaveArgs& args);
    int LoadChildren(Loader& loader, SceneNodeLoadArgs& args);   // after CHILDS was read

    // --- hierarchy and matrices ----------------------------------------------------------------
    SceneNode* AddChild(SceneNode* child, const Matrix4* localMatrix);   // returns the child
    SceneNode* RemoveDescendant(SceneNode* node);   // null when not below; the node is not deleted
    SceneNode* Detach();                            // the node itself
    void SetLocalMatrix(const Matrix4* matrix);
    void SetRenderMode(int mode, bool recursive);
    SceneNode* FindByName(const char* name);        // exact, case-sensitive; null when none
    SceneNode* FindByStreamId(int id);
    void GetWorldCenter(Vector3& out) const;
    bool ProjectToScreen(Vector2& out) const;       // false without a current camera
    void DrawBoundingBoxes(bool recursive);

    void SetFlags(unsigned bits, bool on, bool recursive);
    void SetName(const char* name, bool recursive);
    void ClearViewBit(int view);
    void MarkRecull(int view, bool recursive);
    void MarkRecullMask(unsigned mask, bool recursive);
    void ResetRecullMask(bool recursive);
    SceneNode* GetOptimizationRoot();
    int IsBlended() const;                          // blend mode of a leaf's material; 0 otherwise
    bool IsAlphaTested() const;

    // --- visibility ----------------------------------------------------------------------------
    void Hide();
    void Unhide();
    void UnhideRecursive();
    void Disable();
    void Enable();
    void SetMaterialOverride(bool on, bool recursive);
    void SetOpaque(bool on, bool recursive);
    void SetMark10000(bool on, bool recursive);

    // --- BSP links and bounds ------------------------------------------------------------------
    void SetBSPObject(bool on, bool recursive);
    void SetBSPEligible(bool on, bool recursive);
    // Stores the tree (the previous tree and table are not released) and keeps the scene's list of
    // BSP nodes.
    // leafTypeCount: the tree's leaf type count, the length of the table.
    void SetBSPTree(BSPTree* tree, BSPConversionEntry* table, bool worldSpace, int leafTypeCount);
    BSPTree* FindBSPOwner() const;                  // own tree or the nearest ancestor's; null when none
    void SetBoundingBox(const AABBox& box);
    void SetBoxOfModelNodes(const AABBox& box, bool recursive);
    void ComputeOptimizedMarks();
    // Queries of the node's own tree in world coordinates; without a tree: null, false or 0.
    SceneNode* IntersectRay(SceneRayQuery& query);          // the solid's entry object, or this node
    SceneNode* IntersectRayFiltered(SceneRayQuery& query);
    bool TestSegment(const Vector3& from, const Vector3& to, int kind, bool includeHidden) const;
    int ClassifyPoint(const Vector3& point) const;  // entry kind + 1, 1 without table, 0 outside
    bool SphereQuery(const Vector3& centre, float radius, std::vector<BSPSphereContact>& contacts) const;
    // Contacts of a capsule (segment a-b, radius) and of a box (centre, half extents, orientation as
    // three columns; null for the world axes) with the node's tree, all in world coordinates; the
    // records this node appends come back in world coordinates.
    // False when the node is disabled or has no tree; else the tree's answer.
    bool CapsuleQuery(const Vector3& a, const Vector3& b, float radius, std::vector<BSPContact>& contacts,
                      int most) const;
    bool BoxQuery(const Vector3& centre, const Vector3& half, const Matrix4* orientation,
                  std::vector<BSPContact>& contacts, int most) const;

    // --- lightmap hand-over (SceneModelNodes_Lightmap.cpp) -----------------------------------
    // A model leaf without flags 0x20 and 0x80 that is not disabled takes part: it hands a private
    // copy of its mesh to the calculator under index and makes its scene the calculator's shadow
    // scene. Children follow in order with their own index when recursive.
    void AddLeavesToLightmap(LightMapBase* calculator, bool recursive, int index);
    // A taking-part leaf takes back the rebuilt mesh of the calculator's record (when it has one)
    // and the lightmap variant of its material; record advances by one for every taking-part leaf.
    // Walk the nodes as AddLeavesToLightmap walked them.
    void ApplyLightmapMeshes(LightMapBase* calculator, int& record, bool recursive, bool mergeGroups);

    // --- fields --------------------------------------------------------------------------------
    unsigned GetType() const { return m_type; }
    bool IsMeshNode() const { return (m_type & 0x2) != 0; }
    bool IsModelLeaf() const { return (m_type & 0xa) == 0xa; }
    unsigned GetFlags() const { return m_flags; }
    bool HasFlag(unsigned bits) const { return (m_flags & bits) != 0; }
    int GetRenderMode() const { return m_renderMode; }
    const Matrix4* GetLocalMatrix() const { return m_local; }
    const Matrix4* GetWorldMatrix() const { return m_world; }
    const Matrix4* GetInverseWorldMatrix() const { return m_inverse; }
    const char* GetName() const { return m_name.c_str(); }
    const char* GetInterName() const { return m_interName.c_str(); }
    void SetInterName(const char* name) { m_interName = name; }
    const char* GetFileName() const { return m_fileName.c_str(); }
    void SetFileName(const char* name) { m_fileName = name; }
    int GetStreamId() const { return m_streamId; }
    void SetStreamId(int id) { m_streamId = id; }
    int GetHelperIndex() const { return m_helperIndex; }
    void SetHelperIndex(int index);   // an attached node follows its parent's helper at once
    UScene* GetScene() const { return m_scene; }
    SceneNode* GetParent() const { return m_parent; }
    const std::vector<SceneNode*>& GetChildren() const { return m_children; }
    unsigned GetRecullMask() const { return m_recullMask; }
    void SetRecullMask(unsigned mask) { m_recullMask = mask; }
    unsigned GetVisibilityMask() const { return m_visibilityMask; }
    void SetVisibilityMask(unsigned mask) { m_visibilityMask = mask; }
    bool IsEffectivelyHidden() const { return m_effHidden; }
    bool IsEffectivelyDisabled() const { return m_effDisabled; }
    bool IsHidden() const { return m_hidden; }
    bool IsDisabled() const { return m_disabled; }
    bool IsOptimized() const { return m_optimized; }
    void SetOptimized(bool on) { m_optimized = on; }
    bool IsMeshReplaced() const { return m_meshReplaced; }
    const AABBox& GetBoundingBox() const { return m_box; }
    BSPTree* GetBSPTree() const { return m_bspTree; }
    const BSPConversionEntry* GetConversionTable() const { return m_conversion; }
    bool IsWorldSpaceTree() const { return m_worldSpaceTree; }
    bool HasKind2() const { return m_hasKind2; }
    void SetSceneRecursive(UScene* scene);          // binds the subtree; used by the scene's roots

    static bool IsBoxValid(const AABBox& box);
    static void MakeEmptyBox(AABBox& box);

protected:
    SceneNode(const SceneNode& other);              // the copy behind Clone

    void Unlink(SceneNode* child);                  // detaches a child without erasing it
    void RecomputeBoundsUpward();                   // from this node toward the root
    void RecomputeEffectiveHidden();
    void RecomputeEffectiveDisabled();
    void MarkSubtreeHidden();
    void InsertIntoBSP(bool recursive);
    void RemoveFromBSP(bool recursive);
    bool OwnsWorldMatrix() const { return m_local || m_helperIndex != -1; }
    void FreeWorldMatrices();
    int SaveNodeRecord(MDSOutStream& out, SceneNodeSaveArgs& args);
    int LoadNodeRecord(Loader& loader, SceneNodeLoadArgs& args);
    int LoadChildRecords(Loader& loader, SceneNodeLoadArgs& args);
    virtual const Matrix4* GetHelperMatrix(int index) const;   // a model node's helper; null otherwise
    virtual void OnWorldMatrixChanged();            // the particle kinds hand the matrix to their system

    unsigned m_type = TYPE_NODE;
    int m_renderMode = 0;
    unsigned m_flags = NEW_NODE_FLAGS;
    Matrix4* m_local = nullptr;
    Matrix4* m_world = nullptr;
    Matrix4* m_inverse = nullptr;
    olk::CAString m_name;
    olk::CAString m_interName;
    olk::CAString m_fileName;
    int m_streamId = 0;
    int m_helperIndex = -1;
    UScene* m_scene = nullptr;
    SceneNode* m_parent = nullptr;
    std::vector<SceneNode*> m_children;   // owned
    unsigned m_recullMask = ALL_VIEWS;
    unsigned m_visibilityMask = ALL_VIEWS;
    bool m_effHidden = false;
    bool m_effDisabled = false;
    bool m_hidden = false;
    bool m_disabled = false;
    bool m_meshReplaced = false;
    bool m_optimized = false;
    int m_dataSize = 0;
    uintptr_t m_data = 0;                 // a plain value, or an owned block when m_dataSize > 0
    bool m_worldSpaceTree = false;
    // Not owned: the scene deletes the trees it loaded or built (UScene::AdoptLoadedTree, BuildFaceTree),
    // and whoever hands another tree keeps it; the node's destructor leaves it alone.
    BSPTree* m_bspTree = nullptr;
    BSPConversionEntry* m_conversion = nullptr;   // owned: freed with the node
    bool m_hasKind2 = false;
    AABBox m_box;

    friend class UScene;
};
