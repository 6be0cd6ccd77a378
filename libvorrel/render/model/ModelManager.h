#pragma once

// The OpenGL window's cache of models. Models loaded from MODEL and DUMMY_MODEL files are shared by
// file name (compared without regard to case) and counted by reference; models with animated meshes,
// clones and models asked for unshared get a list of their own and are deleted on their release.
// Callers hold plain pointers and give them back with ReleaseModel, which clears the caller's
// pointer. Models get their materials from the material manager (Model) or the simple material
// list (DummyModel) and their meshes from the mesh manager. Main thread only.

#include "libvorrel/render/model/BasicModelBase.h"

#include <cstdint>
#include <memory>
#include <vector>

class MaterialSource;
class MemoryUsageReport;
class MeshManager;
class Model;

class ModelManager
{
public:
    static constexpr uint32_t SHARED_SLOTS = 1000;
    static constexpr uint32_t SHARED_SLOTS_STEP = 100;
    static constexpr uint32_t UNSHARED_SLOTS = 100;
    static constexpr uint32_t UNSHARED_SLOTS_STEP = 10;

    // materialManager serves every Model, simpleMaterials every DummyModel.
    ModelManager(MaterialSource* materialManager, MaterialSource* simpleMaterials, MeshManager* meshes, float unitScale);
    virtual ~ModelManager();
    ModelManager(const ModelManager&) = delete;
    ModelManager& operator=(const ModelManager&) = delete;

    // A MODEL or DUMMY_MODEL file; nullptr when it is missing or starts with another keyword. A
    // model whose reading failed is registered all the same.
    virtual BasicModelBase* Load(const char* fileName, bool shared);
    virtual BasicModelBase* Create(int kind, bool shared);   // 257 Model, 256 DummyModel, else nullptr
    virtual void ReportMemory(MemoryUsageReport& report) const;

    // MODEL files only. Unshared, a registered unshared model still in use is cloned deeply.
    Model* LoadModel(const char* fileName, bool shared);
    Model* LoadModelPrepared(const char* fileName, bool shared);   // with its texture animations running
    BasicModelBase* AcquireModel(BasicModelBase* model, bool copy, bool deep);
    // False (pointer left) for a model the manager does not hold; otherwise true with the caller's
    // pointer cleared: a shared model loses one reference (deleted at 0 when asked), an unshared
    // one is deleted.
    bool ReleaseModel(BasicModelBase*& model, bool deleteWhenUnused);
    template <class T>
    bool ReleaseModel(T*& model, bool deleteWhenUnused)
    {
        BasicModelBase* base = model;
        const bool result = ReleaseModel(base, deleteWhenUnused);
        if (!base)
            model = nullptr;
        return result;
    }
    bool AddRef(BasicModelBase* model);
    bool FindList(const BasicModelBase* model, bool& unshared) const;
    void PurgeUnused();
    float GetUnitScale() const { return m_unitScale; }

    MaterialSource* GetMaterialManager() const { return m_materialManager; }
    MaterialSource* GetSimpleMaterialList() const { return m_simpleMaterials; }
    MeshManager* GetMeshManager() const { return m_meshManager; }
    int GetSharedCount() const { return static_cast<int>(m_shared.size()); }
    int GetUnsharedCount() const { return static_cast<int>(m_unshared.size()); }

private:
    using ModelPtr = std::unique_ptr<BasicModelBase>;
    struct ModelList
    {
        std::vector<ModelPtr> models;
        uint32_t slots;                        // capacity of the slot table the list stands for
        uint32_t step;
    };

    // Registers the model with one reference; the list takes it over.
    template <class T>
    T* AddToList(std::unique_ptr<T> model, bool shared);
    static BasicModelBase* Append(ModelList& list, ModelPtr model);
    static BasicModelBase* FindByName(const ModelList& list, const char* name);
    static bool Contains(const ModelList& list, const BasicModelBase* model);
    // Takes the model out of the list: its owner, empty when the list does not hold it. A model
    // leaves its list before it is deleted, so what it releases while it goes never finds it.
    static ModelPtr Take(ModelList& list, const BasicModelBase* model);
    static void Delete(ModelPtr model);   // lets go of the skeleton first

    ModelList m_sharedList{{}, SHARED_SLOTS, SHARED_SLOTS_STEP};
    ModelList m_unsharedList{{}, UNSHARED_SLOTS, UNSHARED_SLOTS_STEP};
    std::vector<ModelPtr>& m_shared = m_sharedList.models;
    std::vector<ModelPtr>& m_unshared = m_unsharedList.models;
    MaterialSource* m_materialManager;   // not owned
    MaterialSource* m_simpleMaterials;   // not owned
    MeshManager* m_meshManager;          // not owned
    float m_unitScale;
};
