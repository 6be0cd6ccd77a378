#pragma once

// The skinned models of one animated subject: a list of models bound to the subject's engine
// skeleton, a second list its users fill, and two single models. Models come from a model manager
// and go back to it when released. Main thread only.

#include <vector>

class BasicModelBase;
class BasicSkeleton;
class MemoryUsageReport;
class ModelManager;

class CSkin
{
public:
    // owner: the subject the skin belongs to (not owned); models: where the models go back to.
    CSkin(void* owner, ModelManager* models) : m_owner(owner), m_models(models) {}
    virtual ~CSkin();   // releases the models
    CSkin(const CSkin&) = delete;
    CSkin& operator=(const CSkin&) = delete;

    // Binds every model of the first list and the two single models to the skeleton.
    void BindToSkeleton(BasicSkeleton* skeleton);
    // Unbinds and releases the models of the first list and the two single models; both lists empty.
    void ReleaseModels();
    virtual MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const;

    void* GetOwner() const { return m_owner; }

    std::vector<BasicModelBase*> models;         // released by the skin
    std::vector<BasicModelBase*> otherModels;    // only emptied
    BasicModelBase* first = nullptr;
    BasicModelBase* second = nullptr;

private:
    void* m_owner;
    ModelManager* m_models;
};
