/*
 * Provides the draw sequence shared by the material implementations: clear the unit map, let
 * BeginMaterial fill the flags, map and requests, draw with them, then call EndMaterial.
 */
#include "libvorrel/render/materials/MaterialSource.h"

#include "libvorrel/render/mesh/DrawMeshArrays.h"
#include "libvorrel/render/mesh/MeshBase.h"

int MaterialSource::GetInitialVertexFlags(int)
{
    return 0;
}

void MaterialSource::DrawMesh(MeshBase* mesh, int materialId, int flags, int groupIndex,
                              const std::vector<MeshIndexRange>* ranges)
{
    // Id 0 draws nothing here, whereas DrawObject draws the mesh plain for it.
    if (!mesh || materialId == 0)
        return;
    int vertexFlags = GetInitialVertexFlags(materialId);
    int unitMap[UNIT_COUNT];
    // -1 marks a unit without a coordinate set until BeginMaterial assigns one.
    for (int& unit : unitMap)
        unit = -1;
    std::vector<VertexAttribRequest> requests;
    BeginMaterial(materialId, flags, vertexFlags, unitMap, requests);
    DrawMeshArrays(mesh, groupIndex, vertexFlags, unitMap, ranges, &requests);
    EndMaterial(materialId, flags);
}

void MaterialSource::DrawObject(MeshBase* mesh, int flags, int materialId, int)
{
    if (!mesh)
        return;
    int unitMap[UNIT_COUNT];
    for (int& unit : unitMap)
        unit = -1;
    // No BeginMaterial has run, so EndMaterial must not run either.
    if (materialId == 0) {
        mesh->Render(flags, false, 0, unitMap, nullptr);
        return;
    }
    int vertexFlags = GetInitialVertexFlags(materialId);
    std::vector<VertexAttribRequest> requests;
    BeginMaterial(materialId, flags, vertexFlags, unitMap, requests);
    mesh->Render(flags, true, vertexFlags, unitMap, &requests);
    EndMaterial(materialId, flags);
}
