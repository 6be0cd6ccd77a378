/*
 * Attaches a subject's skinned models to its skeleton, and later detaches them and hands them to
 * the model manager, treating the list and the two single slots alike.
 */
#include "animation/velk/skeleton/CSkin.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/render/model/BasicModelBase.h"
#include "libvorrel/render/model/ModelManager.h"

CSkin::~CSkin()
{
    ReleaseModels();
}

void CSkin::BindToSkeleton(BasicSkeleton* skeleton)
{
    for (BasicModelBase* model : models)
        if (model)
            model->AttachSkeleton(skeleton);
    for (BasicModelBase* model : {first, second})
        if (model)
            model->AttachSkeleton(skeleton);
}

void CSkin::ReleaseModels()
{
    auto release = [this](BasicModelBase*& model) {
        if (!model)
            return;
        model->DetachSkeleton();
        if (m_models)
            m_models->ReleaseModel(model, false);
        // Written through the reference, so first and second are null afterwards and a second
        // call, such as the destructor's after an explicit release, skips them.
        model = nullptr;
    };
    for (BasicModelBase*& model : models)
        release(model);
    release(first);
    release(second);
    models.clear();
    otherModels.clear();
}

MemoryUsageReport& CSkin::ReportMemory(MemoryUsageReport& report) const
{
    report.Add(48, "Velk::CSkin");
    for (BasicModelBase* model : models)
        if (model)
            model->ReportMemory(report);
    for (BasicModelBase* model : {first, second})
        if (model)
            model->ReportMemory(report);
    return report;
}
