#pragma once

// How models enter a scene: a model node with one leaf per mesh of the model. Dummy models give a
// SceneDummyModelNode with SceneDummyModelLeaf leaves (layer flag set), full models a SceneModelNode
// with SceneModelLeaf leaves, copies of the model's helpers and an optional skeleton. A leaf holds one
// reference to its mesh in the mesh manager and one to its material in its material source, and
// releases both when it goes.

#include "libvorrel/scene/graph/SceneNode.h"

#include <memory>
#include <vector>

class BasicSkeleton;
class Helper;
class MaterialSource;
class MeshBase;
class MeshManager;

class SceneDummyModelLeaf : public SceneNode
{
public:
    SceneDummyModelLeaf();
    ~SceneDummyModelLeaf() override;

    SceneNode* Clone() const override;
    MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const override;
    int Save(MDSOutStream& out, SceneNodeSaveArgs& args) override;   // DUMMY_MODEL_LEAF record
    int Load(Loader& loader, SceneNodeLoadArgs& args) override;

    // The caller's reference to the mesh passes to the leaf; the old mesh is released (deleted when
    // unused). With a mesh, the node box becomes the mesh's box.
    void SetMesh(MeshBase* mesh, MeshManager* meshes);
    // Takes a reference to the new material and releases the old one; nothing when equal.
    void SetMaterial(int materialId);

    MeshBase* GetMesh() const { return m_mesh; }
    int GetMaterialId() const { return m_materialId; }
    MaterialSource* GetMaterialSource() const { return m_materialSource; }
    void SetMaterialSource(MaterialSource* source) { m_materialSource = source; }
    MeshManager* GetMeshManager() const { return m_meshManager; }

protected:
    SceneDummyModelLeaf(const SceneDummyModelLeaf& other);
    int SaveLeafRecord(MDSOutStream& out, SceneNodeSaveArgs& args);
    int LoadLeafRecord(Loader& loader, SceneNodeLoadArgs& args);

    MaterialSource* m_materialSource = nullptr;   // not owned
    MeshBase* m_mesh = nullptr;                   // one reference in m_meshManager
    int m_materialId = -1;                        // one reference in m_materialSource
    MeshManager* m_meshManager = nullptr;         // where the mesh reference is held

    friend class SceneDummyModelNode;
};

class SceneModelLeaf : public SceneDummyModelLeaf
{
public:
    SceneModelLeaf();

    SceneNode* Clone() const override;
    MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const override;
    int Save(MDSOutStream& out, SceneNodeSaveArgs& args) override;   // MODEL_LEAF record
    int Load(Loader& loader, SceneNodeLoadArgs& args) override;

    void SetDefaultColor(float r, float g, float b, float a);
    void SetEffectEnabled(int effectId, bool enabled);
    void SetAllEffectsEnabled(bool enabled);
};

class SceneDummyModelNode : public SceneNode
{
public:
    SceneDummyModelNode();

    SceneNode* Clone() const override;
    int SetSourceFile(const char* name) override;   // 0, or -1 when the model cannot be loaded
    void SetSource(BasicModelBase* model) override;
    MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const override;
    // DUMMY_MODEL_NODE and the node's body; the model node writes the same inside its record.
    int Save(MDSOutStream& out, SceneNodeSaveArgs& args) override;
    int Load(Loader& loader, SceneNodeLoadArgs& args) override;

protected:
    SceneDummyModelNode(const SceneDummyModelNode& other) = default;
    int SaveBody(MDSOutStream& out, SceneNodeSaveArgs& args);   // DUMMY_MODEL_NODE, then the body
    int LoadBody(Loader& loader, SceneNodeLoadArgs& args);      // after DUMMY_MODEL_NODE
    void RemoveChildrenOfType(bool (*match)(const SceneNode*));
};

class SceneModelNode : public SceneDummyModelNode
{
public:
    SceneModelNode();
    ~SceneModelNode() override;
    int Save(MDSOutStream& out, SceneNodeSaveArgs& args) override;   // MODEL_NODE record
    int Load(Loader& loader, SceneNodeLoadArgs& args) override;

    SceneNode* Clone() const override;
    void SetSource(BasicModelBase* model) override;
    MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const override;

    Helper* GetHelper(int index) const;             // null outside the list
    Helper* FindHelper(const char* name) const;     // exact, case-sensitive; null when none
    int FindHelperIndex(const char* name) const;    // -1 when none
    int GetHelperCount() const { return static_cast<int>(m_helpers.size()); }

    int BindSkeleton(BasicSkeleton* skeleton);      // 0, or -1 when a mesh or helper failed to bind
    void ReleaseSkeleton();
    BasicSkeleton* GetSkeleton() const { return m_skeleton; }
    void SetAnimationTime(int time, bool recursive);
    void PlayTextureAnimations();
    void StopTextureAnimations();
    bool IsTextureAnimationPlaying() const;
    void SetLeavesDefaultColor(float r, float g, float b, float a);

protected:
    SceneModelNode(const SceneModelNode& other);
    const Matrix4* GetHelperMatrix(int index) const override;

    std::vector<std::unique_ptr<Helper>> m_helpers;
    BasicSkeleton* m_skeleton = nullptr;   // one reference in its SkeletonManager
};

// Appends the material ids of every mesh-bearing node of the subtree: ids >= 0 to materials, ids
// below -1 to dummyMaterials.
void CollectMaterialIds(SceneNode* root, std::vector<int>& materials, std::vector<int>& dummyMaterials);
