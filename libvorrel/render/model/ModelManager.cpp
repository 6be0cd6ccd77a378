#include "libvorrel/render/model/ModelManager.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/render/model/DummyModel.h"
#include "libvorrel/render/mesh/MeshAnim.h"
#include "libvorrel/render/model/Model.h"
#include "olk/CAString.h"

#include <algorithm>
#include <memory>

namespace {
enum
{
    KW_MODEL = 1,
    KW_DUMMY_MODEL = 2,
};

KeywordTable& Keywords()
{
    static KeywordTable table = {{KW_MODEL, "MODEL"}, {KW_DUMMY_MODEL, "DUMMY_MODEL"}};
    return table;
}
}

ModelManager::ModelManager(MaterialSource* materialManager, MaterialSource* simpleMaterials, MeshManager* meshes,
                           float unitScale)
    : m_materialManager(materialManager), m_simpleMaterials(simpleMaterials), m_meshManager(meshes),
      m_unitScale(unitScale)
{
    // Models ask the mesh manager for animated meshes (kind 1).
    MeshAnim::RegisterWithMeshManager();
}

ModelManager::~ModelManager()
{
    PurgeUnused();
    for (std::vector<BasicModelBase*>* list : {&m_unshared, &m_shared}) {
        std::vector<BasicModelBase*> models;
        models.swap(*list);
        for (BasicModelBase* model : models) {
            model->DropSkeleton();
            delete model;
        }
    }
}

void ModelManager::Append(ModelList& list, BasicModelBase* model)
{
    if (list.models.size() >= list.slots)
        list.slots += list.step;
    list.models.push_back(model);
}

void ModelManager::AddToList(BasicModelBase* model, bool shared)
{
    bool unshared = !shared;
    if (model->GetKind() == BasicModelBase::KIND_MODEL && static_cast<Model*>(model)->HasAnimatedMesh())
        unshared = true;
    Append(unshared ? m_unsharedList : m_sharedList, model);
    model->SetRefCount(1);
}

BasicModelBase* ModelManager::FindByName(const ModelList& list, const char* name)
{
    const olk::CAString wanted(name);
    for (BasicModelBase* model : list.models) {
        if (!model->GetName())
            continue;
        if (olk::StringEqualsNoCase(olk::CAString(model->GetName()), wanted))
            return model;
    }
    return nullptr;
}

bool ModelManager::Remove(ModelList& list, const BasicModelBase* model)
{
    auto it = std::find(list.models.begin(), list.models.end(), model);
    if (it == list.models.end())
        return false;
    list.models.erase(it);
    return true;
}

BasicModelBase* ModelManager::Load(const char* fileName, bool shared)
{
    if (shared) {
        if (BasicModelBase* found = FindByName(m_sharedList, fileName)) {
            AddRef(found);
            return found;
        }
    }
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, fileName));
    if (!loader)
        return nullptr;
    loader->SetKeywordTable(Keywords());
    BasicModelBase* model = nullptr;
    switch (loader->ReadKeyword()) {
    case KW_MODEL:
        model = new Model(this, m_materialManager, m_meshManager);
        break;
    case KW_DUMMY_MODEL:
        model = new DummyModel(this, m_simpleMaterials, m_meshManager);
        break;
    default:
        return nullptr;
    }
    model->SetName(fileName);
    model->Load(*loader);
    AddToList(model, shared);
    return model;
}

BasicModelBase* ModelManager::Create(int kind, bool shared)
{
    BasicModelBase* model = nullptr;
    if (kind == BasicModelBase::KIND_MODEL)
        model = new Model(this, m_materialManager, m_meshManager);
    else if (kind == BasicModelBase::KIND_DUMMY_MODEL)
        model = new DummyModel(this, m_simpleMaterials, m_meshManager);
    else
        return nullptr;
    AddToList(model, shared);
    return model;
}

Model* ModelManager::LoadModel(const char* fileName, bool shared)
{
    if (shared) {
        BasicModelBase* found = FindByName(m_sharedList, fileName);
        if (found && found->GetKind() == BasicModelBase::KIND_MODEL) {
            AddRef(found);
            return static_cast<Model*>(found);
        }
    } else if (BasicModelBase* found = FindByName(m_unsharedList, fileName)) {
        if (found->GetKind() == BasicModelBase::KIND_MODEL) {
            if (found->GetRefCount() == 0) {
                AddRef(found);
                return static_cast<Model*>(found);
            }
            BasicModelBase* clone = found->Clone(true);
            Append(m_unsharedList, clone);
            clone->SetRefCount(1);
            return static_cast<Model*>(clone);
        }
    }
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, fileName));
    if (!loader)
        return nullptr;
    loader->SetKeywordTable(Keywords());
    if (loader->ReadKeyword() != KW_MODEL)
        return nullptr;
    auto* model = new Model(this, m_materialManager, m_meshManager);
    model->SetName(fileName);
    model->Load(*loader);
    AddToList(model, shared);
    return model;
}

Model* ModelManager::LoadModelPrepared(const char* fileName, bool shared)
{
    Model* model = LoadModel(fileName, shared);
    if (model)
        model->ResumeTexAnims();
    return model;
}

BasicModelBase* ModelManager::AcquireModel(BasicModelBase* model, bool copy, bool deep)
{
    bool unshared = false;
    if (!model || !FindList(model, unshared))
        return nullptr;
    if (copy) {
        BasicModelBase* clone = model->Clone(deep);
        if (!clone)
            return nullptr;
        Append(m_unsharedList, clone);
        clone->SetRefCount(1);
        return clone;
    }
    if (unshared)
        return nullptr;
    AddRef(model);
    return model;
}

bool ModelManager::ReleaseModel(BasicModelBase*& model, bool deleteWhenUnused)
{
    if (!model)
        return true;
    bool unshared = false;
    if (!FindList(model, unshared))
        return false;
    model->DropSkeleton();
    if (!unshared) {
        model->SetRefCount(model->GetRefCount() - 1);
        if (model->GetRefCount() <= 0 && deleteWhenUnused) {
            Remove(m_sharedList, model);
            delete model;
        }
    } else {
        Remove(m_unsharedList, model);
        delete model;
    }
    model = nullptr;
    return true;
}

bool ModelManager::AddRef(BasicModelBase* model)
{
    if (model)
        model->SetRefCount(model->GetRefCount() + 1);
    return true;
}

bool ModelManager::FindList(const BasicModelBase* model, bool& unshared) const
{
    if (std::find(m_shared.begin(), m_shared.end(), model) != m_shared.end()) {
        unshared = false;
        return true;
    }
    if (std::find(m_unshared.begin(), m_unshared.end(), model) != m_unshared.end()) {
        unshared = true;
        return true;
    }
    return false;
}

void ModelManager::PurgeUnused()
{
    for (std::vector<BasicModelBase*>* list : {&m_unshared, &m_shared}) {
        std::vector<BasicModelBase*> unused;
        auto keep = std::stable_partition(list->begin(), list->end(),
                                          [](BasicModelBase* model) { return model->GetRefCount() != 0; });
        unused.assign(keep, list->end());
        list->erase(keep, list->end());
        for (BasicModelBase* model : unused) {
            model->DropSkeleton();
            delete model;
        }
    }
}

void ModelManager::ReportMemory(MemoryUsageReport& report) const
{
    report.Add(static_cast<uint32_t>(sizeof(ModelManager) +
                                     (m_sharedList.slots + m_unsharedList.slots) * sizeof(BasicModelBase*)),
               "ModelManager");
    for (BasicModelBase* model : m_shared)
        model->ReportMemory(report);
    for (BasicModelBase* model : m_unshared)
        model->ReportMemory(report);
}
