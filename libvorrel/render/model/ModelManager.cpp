/*
 * Keeps models in a shared and an unshared list and hands out plain pointers to them. A load first
 * looks in a list by name; otherwise the file's keyword picks the class, the model reads itself
 * and AddToList files it with one reference. ReleaseModel finds the list again by address and
 * counts down or deletes. A deleted model is taken out of its list and drops its skeleton before
 * it goes, whether through a release, PurgeUnused or the destructor.
 */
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

// Built on the first call and returned by reference, so the loaders share one table. The numbers
// are what Load and LoadModel compare ReadKeyword's result with.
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
    for (std::vector<ModelPtr>* list : {&m_unshared, &m_shared}) {
        std::vector<ModelPtr> models;
        // The swap empties the list before the first deletion, so nothing a dying model does can
        // disturb the vector being walked.
        models.swap(*list);
        for (ModelPtr& model : models)
            Delete(std::move(model));
    }
}

// The parameter owns the model, which dies once the call is over. DropSkeleton therefore still
// runs on a whole object, where the virtual call reaches the derived class. The pointer must not
// be null.
void ModelManager::Delete(ModelPtr model)
{
    model->DropSkeleton();
}

BasicModelBase* ModelManager::Append(ModelList& list, ModelPtr model)
{
    // The slot count only feeds ReportMemory; the vector grows by itself. The shared list starts
    // at 1000, so adding model 1001 raises it to 1100.
    if (list.models.size() >= list.slots)
        list.slots += list.step;
    list.models.push_back(std::move(model));
    return list.models.back().get();
}

template <class T>
T* ModelManager::AddToList(std::unique_ptr<T> model, bool shared)
{
    // A model with animated meshes goes to the unshared list even when sharing was asked for, so a
    // later shared load of that name does not find it and reads the file again.
    bool unshared = !shared;
    if (model->GetKind() == BasicModelBase::KIND_MODEL && static_cast<Model*>(model.get())->HasAnimatedMesh())
        unshared = true;
    model->SetRefCount(1);
    // Taken before the move, which leaves the unique_ptr empty.
    T* added = model.get();
    Append(unshared ? m_unsharedList : m_sharedList, std::move(model));
    return added;
}

// The first match in list order wins, whatever its kind; a caller that needs a Model must check
// the kind before casting.
BasicModelBase* ModelManager::FindByName(const ModelList& list, const char* name)
{
    const olk::CAString wanted(name);
    for (const ModelPtr& model : list.models) {
        if (!model->GetName())
            continue;
        if (olk::StringEqualsNoCase(olk::CAString(model->GetName()), wanted))
            return model.get();
    }
    return nullptr;
}

bool ModelManager::Contains(const ModelList& list, const BasicModelBase* model)
{
    return std::any_of(list.models.begin(), list.models.end(),
                       [model](const ModelPtr& held) { return held.get() == model; });
}

ModelManager::ModelPtr ModelManager::Take(ModelList& list, const BasicModelBase* model)
{
    auto it = std::find_if(list.models.begin(), list.models.end(),
                           [model](const ModelPtr& held) { return held.get() == model; });
    if (it == list.models.end())
        return nullptr;
    ModelPtr taken = std::move(*it);
    list.models.erase(it);
    return taken;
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
    ModelPtr model;
    // The keyword is not pushed back, so the model's own Load goes on behind it.
    switch (loader->ReadKeyword()) {
    case KW_MODEL:
        model = std::make_unique<Model>(this, m_materialManager, m_meshManager);
        break;
    case KW_DUMMY_MODEL:
        model = std::make_unique<DummyModel>(this, m_simpleMaterials, m_meshManager);
        break;
    default:
        return nullptr;
    }
    model->SetName(fileName);
    model->Load(*loader);
    return AddToList(std::move(model), shared);
}

BasicModelBase* ModelManager::Create(int kind, bool shared)
{
    ModelPtr model;
    if (kind == BasicModelBase::KIND_MODEL)
        model = std::make_unique<Model>(this, m_materialManager, m_meshManager);
    else if (kind == BasicModelBase::KIND_DUMMY_MODEL)
        model = std::make_unique<DummyModel>(this, m_simpleMaterials, m_meshManager);
    else
        return nullptr;
    return AddToList(std::move(model), shared);
}

Model* ModelManager::LoadModel(const char* fileName, bool shared)
{
    if (shared) {
        BasicModelBase* found = FindByName(m_sharedList, fileName);
        // A DummyModel registered under this name is passed over, and the file is then opened and
        // its keyword checked.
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
            // The clone bypasses AddToList, so its first reference is set by hand on the next
            // line.
            BasicModelBase* clone = Append(m_unsharedList, ModelPtr(found->Clone(true)));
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
    auto model = std::make_unique<Model>(this, m_materialManager, m_meshManager);
    model->SetName(fileName);
    model->Load(*loader);
    return AddToList(std::move(model), shared);
}

Model* ModelManager::LoadModelPrepared(const char* fileName, bool shared)
{
    Model* model = LoadModel(fileName, shared);
    // A shared model that was already loaded is resumed too, for everyone who holds it.
    if (model)
        model->ResumeTexAnims();
    return model;
}

BasicModelBase* ModelManager::AcquireModel(BasicModelBase* model, bool copy, bool deep)
{
    bool unshared = false;
    // FindList compares addresses only, so a pointer the manager does not hold is turned away
    // without being dereferenced.
    if (!model || !FindList(model, unshared))
        return nullptr;
    if (copy) {
        ModelPtr clone(model->Clone(deep));
        if (!clone)
            return nullptr;
        BasicModelBase* added = Append(m_unsharedList, std::move(clone));
        added->SetRefCount(1);
        return added;
    }
    // Only shared models can gain a holder here; an unshared one is deleted at its first release,
    // so it can only be copied.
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
    // The deletions below do not go through Delete, so the skeleton has to be dropped here.
    model->DropSkeleton();
    if (!unshared) {
        // Two shared loads give a count of 2, and two releases bring it to 0. Without
        // deleteWhenUnused the model then stays listed, ready for another load, until PurgeUnused
        // removes it.
        model->SetRefCount(model->GetRefCount() - 1);
        if (model->GetRefCount() <= 0 && deleteWhenUnused)
            Take(m_sharedList, model).reset();
    } else {
        Take(m_unsharedList, model).reset();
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
    if (Contains(m_sharedList, model)) {
        // The flag is written only when the model is found; on false it keeps the caller's value.
        unshared = false;
        return true;
    }
    if (Contains(m_unsharedList, model)) {
        unshared = true;
        return true;
    }
    return false;
}

void ModelManager::PurgeUnused()
{
    for (std::vector<ModelPtr>* list : {&m_unshared, &m_shared}) {
        // The kept models stay in their order, which matters because FindByName returns the first
        // match. The unused ones move to a vector of their own and leave the list before any is
        // deleted.
        auto keep = std::stable_partition(list->begin(), list->end(),
                                          [](const ModelPtr& model) { return model->GetRefCount() != 0; });
        std::vector<ModelPtr> unused(std::make_move_iterator(keep), std::make_move_iterator(list->end()));
        list->erase(keep, list->end());
        for (ModelPtr& model : unused)
            Delete(std::move(model));
    }
}

void ModelManager::ReportMemory(MemoryUsageReport& report) const
{
    report.Add(static_cast<uint32_t>(sizeof(ModelManager) +
                                     (m_sharedList.slots + m_unsharedList.slots) * sizeof(BasicModelBase*)),
               "ModelManager");
    for (const ModelPtr& model : m_shared)
        model->ReportMemory(report);
    for (const ModelPtr& model : m_unshared)
        model->ReportMemory(report);
}
