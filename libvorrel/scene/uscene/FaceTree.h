#pragma once

// The records a scene's face tree is built from and edited with. A face tree is a BSP tree over the
// triangles of the model nodes below a node, with a conversion table from its face regions (leaf
// types) back to the model node and its kind; the faces of those nodes are merged into optimized
// meshes (OptimizedMeshEntry, BSPRecords.h), one or more per material, that the trees index face by
// face and that the scene draws from per-view draw lists.

#include <cstdint>
#include <vector>

// One entry of a kind table: a mesh whose material name starts with the prefix (compared without
// regard to case over the prefix's length) is of the entry's kind; the first matching entry wins and a
// mesh no entry matches is of kind 0. The two further fields belong to the table's owner.
struct FaceTreeKind
{
    const char* prefix = nullptr;
    int32_t further1 = 0;
    int32_t further2 = 0;
    int32_t kind = 0;
};

// An entry of the source that UScene::BuildOptimizedMeshes may be given: the distinct values of the
// entries of kind 3 become the height levels at which triangles are cut before they are stored.
struct OptimizedMeshSource
{
    int32_t kind = 0;
    float value = 0.0f;
};

// What UScene::BuildContactFaces makes of the polygons where kind-1 and kind-2 regions touch: a
// polygon whose id is in the list gets the material.
struct ContactFaceMaterial
{
    std::vector<int32_t> ids;
    int32_t materialId = -1;
};
