/*
 * Carries out the operations that span the whole set of managers by calling them one after
 * another.
 */
#include "libvorrel/window/RenderManagers.h"

#include "libvorrel/core/MemoryUsageReport.h"

// settings is the first member, so the managers' initialisers already read the copied values.
RenderManagers::RenderManagers(const RenderManagerSettings& settings) : settings(settings) {}

RenderManagers::~RenderManagers() = default;

void RenderManagers::PurgeUnused()
{
    // Users go first: a deleted model can leave meshes and materials unreferenced for the calls
    // below.
    models->PurgeUnused();
    meshes->PurgeUnused();
    materials->PurgeUnused();
    textures->PurgeUnused();
}

void RenderManagers::ReportMemory(MemoryUsageReport& report) const
{
    textures->ReportMemory(report);
    texAnims->ReportMemory(report);
    materials->ReportMemory(report);
    particles->ReportMemory(report);
    vertexArrays->ReportMemory(report);
    models->ReportMemory(report);
    meshes->ReportMemory(report);
    skeletons->ReportMemory(report);
}
